/* Writes the test colour profiles with Little CMS: a wide-gamut RGB profile, the same over
 * 64 KiB (a long description), and a grey one. Built and run by make_metadata.sh. */
#include <lcms2.h>
#include <stdlib.h>
#include <string.h>

/* Returns a new open handle on each call; the caller closes it. The curve is freed once, though
   all three channels share it. */
static cmsHPROFILE WideRgb(void) {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0},
                                       {0.150, 0.060, 1.0}};
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(NULL, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return p;
}

/* Both the text and the MLU are copied on the way into the profile, so mlu is freed here and the
   caller may free text straight afterwards. */
static void Describe(cmsHPROFILE p, const char* text) {
    cmsMLU* mlu = cmsMLUalloc(NULL, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
}

int main(void) {
    cmsHPROFILE p = WideRgb();
    Describe(p, "Pixmill test wide RGB");
    if (!cmsSaveProfileToFile(p, "wide_rgb.icc")) return 1;
    cmsCloseProfile(p);

    /* Starts from a new profile, because the first handle is already closed. */
    p = WideRgb();
    /* 70000 characters exceed 65536 bytes even at one byte each, so the description alone takes
       the profile over 64 KiB. */
    const size_t n = 70000;
    char* text = malloc(n + 1);
    /* Repeats a to z; i = 26 gives 'a' again. The terminating zero goes into the extra byte
       allocated above. */
    for (size_t i = 0; i < n; ++i) text[i] = (char)('a' + i % 26);
    text[n] = 0;
    Describe(p, text);
    free(text);
    if (!cmsSaveProfileToFile(p, "big_rgb.icc")) return 1;
    cmsCloseProfile(p);

    cmsToneCurve* gamma = cmsBuildGamma(NULL, 2.2);
    p = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    Describe(p, "Pixmill test grey");
    if (!cmsSaveProfileToFile(p, "grey.icc")) return 1;
    cmsCloseProfile(p);
    return 0;
}
