# Thin wrapper over the CMake presets; see README.md.
.PHONY: deps test run bench fuzz install screenshots clean

deps:
	@scripts/install-deps.sh

test: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev
	@ctest --preset dev

run: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@if [ -x build/release/bin/Pixmill_Starter ]; then \
	  exec build/release/bin/Pixmill_Starter; \
	else \
	  echo "make run: the launcher Pixmill_Starter is not built yet." >&2; exit 1; \
	fi

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@build/release/bin/pixmill_bench

# Runs every fuzz target for FUZZ_SECONDS each (see scripts/fuzz.sh).
FUZZ_SECONDS ?= 300
fuzz: deps
	@scripts/fuzz.sh $(FUZZ_SECONDS)

# Installs the release build under PREFIX (default /usr/local); DESTDIR is honoured for staging.
PREFIX ?= /usr/local
install: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@cmake --install build/release --prefix "$(PREFIX)"

# Redraws the README's pictures of the windows into docs/screenshots.
screenshots: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev --target make_screenshots
	@QT_QPA_PLATFORM=offscreen build/dev/bin/make_screenshots docs/screenshots

clean:
	rm -rf build
