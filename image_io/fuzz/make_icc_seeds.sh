#!/bin/sh
# Seeds the colour profile target's corpus with profiles Little CMS writes: matrix-shaper RGB
# (parametric and table curves), grey, RGB through a lookup table (as version 2 and version 4
# tags), and profiles the check refuses (Lab, an abstract one). Needs a C
# compiler and liblcms2-dev. Rewrites corpus/icc/ (what fuzzing kept in corpus/icc/found stays).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/corpus/icc"
mkdir -p "$out"
find "$out" -maxdepth 1 -type f -delete
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/seeds.c" <<'C'
#include <lcms2.h>
#include <stdio.h>

static void save(cmsHPROFILE p, const char* name) {
    if (!p || !cmsSaveProfileToFile(p, name)) { fprintf(stderr, "no %s\n", name); return; }
    cmsCloseProfile(p);
}

static cmsHPROFILE rgb(const cmsCIExyYTRIPLE* primaries, cmsToneCurve* curve) {
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&d65, primaries, curves);
    cmsFreeToneCurve(curve);
    return p;
}

/* An RGB profile whose A2B0 is a 9-point table sampled from sRGB to Lab. */
static cmsHPROFILE lut_rgb(double version) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(NULL);
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_PERCEPTUAL, 0);
    cmsUInt16Number table[9 * 9 * 9 * 3];
    int n = 0;
    for (int r = 0; r < 9; ++r)
        for (int g = 0; g < 9; ++g)
            for (int b = 0; b < 9; ++b, n += 3) {
                cmsUInt16Number in[3] = {(cmsUInt16Number)(r * 0xFFFF / 8),
                                         (cmsUInt16Number)(g * 0xFFFF / 8),
                                         (cmsUInt16Number)(b * 0xFFFF / 8)};
                cmsDoTransform(t, in, table + n, 1);
            }
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    cmsHPROFILE p = cmsCreateProfilePlaceholder(NULL);
    cmsSetProfileVersion(p, version);
    cmsSetDeviceClass(p, cmsSigInputClass);
    cmsSetColorSpace(p, cmsSigRgbData);
    cmsSetPCS(p, cmsSigLabData);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline* lut = cmsPipelineAlloc(NULL, 3, 3);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(NULL, 3, NULL));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(NULL, 9, 3, 3, table));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(NULL, 3, NULL));
    cmsWriteTag(p, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    return p;
}

int main(void) {
    const double srgb_curve[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    const cmsCIExyYTRIPLE p3 = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    const cmsCIExyYTRIPLE wide = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsUInt16Number ramp[16];
    for (int i = 0; i < 16; ++i) ramp[i] = (cmsUInt16Number)(i * i * 0xFFFF / 225);

    save(cmsCreate_sRGBProfile(), "srgb.icc");
    save(rgb(&p3, cmsBuildParametricToneCurve(NULL, 4, srgb_curve)), "display_p3.icc");
    save(rgb(&wide, cmsBuildGamma(NULL, 563.0 / 256)), "wide_gamma.icc");
    save(rgb(&wide, cmsBuildTabulatedToneCurve16(NULL, 16, ramp)), "wide_table.icc");
    cmsToneCurve* g = cmsBuildGamma(NULL, 1.8);
    save(cmsCreateGrayProfile(cmsD50_xyY(), g), "grey.icc");
    cmsFreeToneCurve(g);
    g = cmsBuildTabulatedToneCurve16(NULL, 16, ramp);
    save(cmsCreateGrayProfile(cmsD50_xyY(), g), "grey_table.icc");
    cmsFreeToneCurve(g);
    save(lut_rgb(2.1), "lut_v2.icc");
    save(lut_rgb(4.3), "lut_v4.icc");
    save(cmsCreateLab4Profile(NULL), "lab.icc");
    save(cmsCreateBCHSWabstractProfile(9, 0, 1.2, 0, 0, 5000, 6500), "abstract.icc");
    return 0;
}
C
cc -O1 -o "$tmp/seeds" "$tmp/seeds.c" $(pkg-config --cflags --libs lcms2)
cd "$out" && "$tmp/seeds"
