# The fuzz targets, one table for both builds of them:
#   - the fuzz preset (PIXMILL_FUZZ) links each with libFuzzer, for scripts/fuzz.sh;
#   - a test build (PIXMILL_TESTS) links the same source with a small driver that replays the
#     target's committed corpus and every reproducer once, as a CTest under the sanitizers.
#
# A row: target name, source, library, dictionary ("-" for none), and the folders it replays.

set(_image_fuzz ${PROJECT_SOURCE_DIR}/image_io/fuzz)
set(_image_reproducers ${PROJECT_SOURCE_DIR}/tests/image_io/data/reproducers)
set(PIXMILL_FUZZ_TABLE
  "image_io_fuzz|${_image_fuzz}/decode_fuzz.cpp|image_io|-|${_image_fuzz}/corpus/image_io"
  "jpeg_fuzz|${_image_fuzz}/jpeg_fuzz.cpp|image_io|${_image_fuzz}/jpeg.dict|${_image_fuzz}/corpus/jpeg"
  "png_fuzz|${_image_fuzz}/png_fuzz.cpp|image_io|${_image_fuzz}/png.dict|${_image_fuzz}/corpus/png"
  "tiff_fuzz|${_image_fuzz}/tiff_fuzz.cpp|image_io|${_image_fuzz}/tiff.dict|${_image_fuzz}/corpus/tiff"
  "gif_fuzz|${_image_fuzz}/gif_fuzz.cpp|image_io|${_image_fuzz}/gif.dict|${_image_fuzz}/corpus/gif"
  "bmp_fuzz|${_image_fuzz}/bmp_fuzz.cpp|image_io|${_image_fuzz}/bmp.dict|${_image_fuzz}/corpus/bmp"
  "other_readers_fuzz|${_image_fuzz}/other_readers_fuzz.cpp|image_io|${_image_fuzz}/other_readers.dict|${_image_fuzz}/corpus/other_readers"
  "exif_fuzz|${_image_fuzz}/exif_fuzz.cpp|image_io|${_image_fuzz}/exif.dict|${_image_fuzz}/corpus/exif"
  "icc_fuzz|${_image_fuzz}/icc_fuzz.cpp|image_io|${_image_fuzz}/icc.dict|${_image_fuzz}/corpus/icc"
  "raw_fuzz|${_image_fuzz}/raw_fuzz.cpp|image_io|${_image_fuzz}/raw.dict|${_image_fuzz}/corpus/raw"
  "webp_fuzz|${_image_fuzz}/webp_fuzz.cpp|image_io|${_image_fuzz}/webp.dict|${_image_fuzz}/corpus/webp"
  "heif_fuzz|${_image_fuzz}/heif_fuzz.cpp|image_io|${_image_fuzz}/heif.dict|${_image_fuzz}/corpus/heif"
  "jxl_fuzz|${_image_fuzz}/jxl_fuzz.cpp|image_io|${_image_fuzz}/jxl.dict|${_image_fuzz}/corpus/jxl"
  "metafile_fuzz|${_image_fuzz}/metafile_fuzz.cpp|image_io|${_image_fuzz}/metafile.dict|${_image_fuzz}/corpus/metafile"
  "filter_script_fuzzer|${PROJECT_SOURCE_DIR}/filter_script/fuzz/filter_script_fuzzer.cpp|filter_script|${PROJECT_SOURCE_DIR}/filter_script/fuzz/filter_script.dict|${PROJECT_SOURCE_DIR}/filter_script/fuzz/corpus"
)

if(PIXMILL_FUZZ)
  # What scripts/fuzz.sh runs: a line per target, "name|dictionary|seed corpus".
  set(_manifest "")
endif()

foreach(row IN LISTS PIXMILL_FUZZ_TABLE)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 source)
  list(GET fields 2 library)
  list(GET fields 3 dictionary)
  list(GET fields 4 corpus)
  set(replayed ${corpus})
  if(library STREQUAL "image_io")
    list(APPEND replayed ${_image_reproducers})
  endif()

  if(PIXMILL_FUZZ)
    add_executable(${name} ${source})
    target_include_directories(${name} PRIVATE ${_image_fuzz})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${library})
    string(APPEND _manifest "${name}|${dictionary}|${corpus}\n")
  elseif(PIXMILL_TESTS)
    add_executable(${name}_replay ${source} ${PROJECT_SOURCE_DIR}/tests/fuzz_replay/replay_main.cpp)
    target_include_directories(${name}_replay PRIVATE ${_image_fuzz})
    target_link_libraries(${name}_replay PRIVATE ${library})
    add_test(NAME FuzzReplay.${name} COMMAND ${name}_replay ${replayed})
  endif()
endforeach()

if(PIXMILL_FUZZ)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${_manifest}")
endif()
