/* Writes a YCCK JPEG with an Adobe marker (inverted CMYK, as Adobe's programs store it) from a
   binary PPM, using the naive RGB -> CMYK split that the reader's conversion inverts. */
#include <stdio.h>
#include <stdlib.h>
#include <jpeglib.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    FILE* in = fopen(argv[1], "rb");
    int w, h, max;
    if (!in || fscanf(in, "P6 %d %d %d", &w, &h, &max) != 3) return 1;
    /* Exactly one whitespace byte separates the header from the samples. fscanf stops in front of
       it, and leaving it there would shift the picture by a byte. */
    fgetc(in);
    unsigned char* rgb = malloc((size_t)w * h * 3);
    if (fread(rgb, 3, (size_t)w * h, in) != (size_t)w * h) return 1;
    fclose(in);

    struct jpeg_compress_struct c;
    struct jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* out = fopen(argv[2], "wb");
    jpeg_stdio_dest(&c, out);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    /* Has to follow jpeg_set_defaults, which picks a colour space of its own from in_color_space. */
    jpeg_set_colorspace(&c, JCS_YCCK);
    jpeg_set_quality(&c, 100, TRUE);
    /* Full resolution for each component; it comes after jpeg_set_colorspace, which sets the
       sampling factors itself. */
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    unsigned char* row = malloc((size_t)w * 4);
    while (c.next_scanline < c.image_height) {
        const unsigned char* p = rgb + (size_t)c.next_scanline * w * 3;
        for (int x = 0; x < w; ++x) {
            int r = p[3 * x], g = p[3 * x + 1], b = p[3 * x + 2];
            /* Black is what the brightest channel lacks. For (200, 100, 50): k = 55, div = 200, cc
               = 0, m = 100 * 255 / 200 = 127, y = 191, stored as 255, 128, 64, 200. Pure black has
               div = 0 and takes zero for the other inks, avoiding a division by zero. */
            int k = 255 - (r > g ? (r > b ? r : b) : (g > b ? g : b));
            int div = 255 - k;
            int cc = div ? (255 - r - k) * 255 / div : 0;
            int m = div ? (255 - g - k) * 255 / div : 0;
            int y = div ? (255 - b - k) * 255 / div : 0;
            /* inverted: 255 means no ink */
            row[4 * x] = 255 - cc;
            row[4 * x + 1] = 255 - m;
            row[4 * x + 2] = 255 - y;
            row[4 * x + 3] = 255 - k;
        }
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    fclose(out);
    jpeg_destroy_compress(&c);
    free(row);
    free(rgb);
    return 0;
}
