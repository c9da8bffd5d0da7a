"""Small netpbm pictures that the codec fixture scripts (webp/, jxl/, heif/) encode.

`picture` has smooth ramps and hard edges; `with_alpha` adds alpha from opaque to fully clear,
the clear pixels keeping colours that an exact lossless file must keep.
"""


def pam(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        for x in range(w):
            rows += bytes(pixel(x, y, w, h))
    with open(path, "wb") as f:
        f.write(f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n".encode())
        f.write(rows)


def ppm(path, w, h, pixel, maxval=255):
    size = 2 if maxval > 255 else 1
    with open(path, "wb") as f:
        f.write(f"P6\n{w} {h}\n{maxval}\n".encode())
        for y in range(h):
            for x in range(w):
                for v in pixel(x, y, w, h)[:3]:
                    # Low bytes that vary, so that netpbm keeps all 16 bits.
                    v = v * 256 + ((x * 37 + y * 11) & 255) if size == 2 else v
                    f.write(v.to_bytes(size, "big"))


def picture(stripe_w, stripe_h):
    def pixel(x, y, w, h):
        red = 230 if (x // stripe_w + y // stripe_h) % 2 else 20
        return (red, (y * 9) & 255, x * 255 // (w - 1), 255)
    return pixel


def with_alpha(base, clear_columns):
    def pixel(x, y, w, h):
        r, g, b, _ = base(x, y, w, h)
        return (r, g, b, 0 if x < clear_columns else min(255, (x + y) * 9))
    return pixel
