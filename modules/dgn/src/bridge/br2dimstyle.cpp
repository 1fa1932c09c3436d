/*
 * Turns the settings of a DGN dimension into a set of style parameters, and those parameters into
 * DWG dimension styles that are created once and then reused. FillDimStyleParams reads the element
 * through its interfaces, using the small code-mapping functions above it. GetDimStyle looks the
 * result up in the cache and, on a miss, has CreateStyle write the toolkit variables and add the
 * style, fetching arrowhead blocks as it goes. The style list, its index and the arrow handles
 * live in the cache object and are shared by all its lookups. Separately, BeginDstyle, the
 * override writers and EndDstyle build extended data for one entity and must be called in that
 * order.
 */
#include "bridge/br2dimstyle.h"

#include "bridge/br2adwrapper.h"
#include "bridge/br2errors.h"

#include <cstdio>
#include <cstring>
#include <functional>

using Dgn8::Error;

namespace br2dimstyle {

// One row of the accuracy table: the code the element stores, the rounding step for the style and
// a count of decimal digits.
struct Accuracy {
    int code;
    double rounding;
    int digits;
};
// In the rows for codes 1 to 32 the step is 1 / (2 * code), so 8 gives 0.0625. The later rows are
// powers of ten, where two codes can share a step: 66 and 132 both give 0.001.
constexpr Accuracy kAccuracies[] = {
    {1, 0.5, 1},       {2, 0.25, 2},      {3, 0.16666666666666666, 0},
    {4, 0.125, 2},     {8, 0.0625, 3},    {16, 0.03125, 3},
    {32, 0.015625, 4}, {64, 0.1, 1},      {129, 0.1, 1},
    {65, 0.01, 2},     {130, 0.01, 2},    {66, 0.001, 3},
    {132, 0.001, 3},   {67, 0.0001, 4},   {136, 0.0001, 4},
    {68, 0.00001, 5},  {144, 0.00001, 5}, {69, 1e-6, 6},
    {160, 1e-6, 6},    {70, 1e-7, 7},     {192, 1e-7, 7},
    {71, 1e-8, 8},     {128, 1e-8, 8},
};

// Hash of a double that agrees with ==: both zeros hash alike.
size_t HashReal(double value) {
    return value == 0 ? 0 : std::hash<double>()(value);
}

// Folds one value into the running hash. The result depends on the order of the calls, so swapping
// the values of two fields normally changes the hash.
void Mix(size_t& seed, size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

// Indexed by the codes 0 to 3 that DimArrowCode returns, so the order here and the cases there
// must change together. Code 4 has no name, and GetArrowBlock gives a null handle for it.
const char* const kArrowNames[] = {"_NONE", "_DOT", "_ORIGIN", "_OPEN30"};

// Room for DSTYLE data of a few overrides in one block.
constexpr size_t kDstyleBytes = 192;

} // namespace br2dimstyle

// Doubles are compared exactly, with no tolerance: text heights of 0.1 and 0.1000001 count as two
// styles.
bool DimStyleParams::SameStyle(const DimStyleParams& o) const {
    return rounding == o.rounding && overallScale == o.overallScale && alternateUnits == o.alternateUnits &&
           tickSize == o.tickSize && suppressExt1 == o.suppressExt1 && suppressExt2 == o.suppressExt2 &&
           extensionBeyond == o.extensionBeyond && extensionOffset == o.extensionOffset &&
           arrowSize == o.arrowSize && suppressDimLines == o.suppressDimLines && spare == o.spare &&
           forceLineInside == o.forceLineInside && extensionColor == o.extensionColor &&
           dimensionColor == o.dimensionColor && firstArrow == o.firstArrow && secondArrow == o.secondArrow &&
           textHeight == o.textHeight && textColor == o.textColor && textMode == o.textMode &&
           textLift == o.textLift && fractionFlag == o.fractionFlag &&
           linearUnitFormat == o.linearUnitFormat && decimalComma == o.decimalComma &&
           moveTextWithoutLeader == o.moveTextWithoutLeader &&
           suppressTrailingZeros == o.suppressTrailingZeros &&
           suppressLeadingZeros == o.suppressLeadingZeros && boxedText == o.boxedText &&
           toleranceMode == o.toleranceMode && toleranceTextFactor == o.toleranceTextFactor &&
           upperTolerance == o.upperTolerance && lowerTolerance == o.lowerTolerance &&
           angularDecimals == o.angularDecimals && angularUnitFormat == o.angularUnitFormat;
}

// Scans the table for the code; a code that is not listed gives a step of 0.0001 and 0 digits.
// Either output may be null when the caller does not want it.
void DimAccuracy(int code, double* rounding, int* digits) {
    double r = 0.0001;
    int d = 0;
    for (const auto& a : br2dimstyle::kAccuracies)
        if (a.code == code) {
            r = a.rounding;
            d = a.digits;
            break;
        }
    if (rounding) *rounding = r;
    if (digits) *digits = d;
}

// Maps a terminator kind to an index into kArrowNames. Kind 2, the one DimTickSize can give a
// tick, becomes 4, which lies outside the names and so gets no block. Kind 1 and unknown kinds
// become 3.
int DimArrowCode(int terminatorKind) {
    switch (terminatorKind) {
    case 0:
        return 0;
    case 2:
        return 4;
    case 3:
        return 2;
    case 4:
        return 1;
    default:
        return 3;
    }
}

// Chooses one tick size for both ends, as a style holds a single value; 0 means that arrowheads
// are drawn instead. The order of the kinds matters: (3, 2) gives the size, while (2, 3) gives 0.
double DimTickSize(int firstKind, int secondKind, double size) {
    // Kinds outside the table's 0-4 draw no tick.
    if (firstKind < 0 || firstKind > 4 || secondKind < 0 || secondKind > 4) return 0;
    // With no terminator at either end the size is tiny but not zero, since zero would select
    // arrowheads.
    if (firstKind == 0 && secondKind == 0) return 0.0001;
    if (secondKind == 2 && firstKind != 1) return size;
    if (firstKind == 2 && secondKind == 0) return size;
    return 0;
}

// Resets the parameters first, so a group of settings the element cannot supply keeps its defaults
// and the call still succeeds. Only a null element or one without IDPDimension is an error.
Error FillDimStyleParams(const BR2ADWrapper& wrapper, Dgn8::IDPElement* element, DimStyleParams& params) {
    params = DimStyleParams{};
    if (!element) return BR2_ERROR(br2::kInvalidParameter);
    Dgn8::Ref<Dgn8::IDPDimension> dimension(Dgn8::Query<Dgn8::IDPDimension>(element));
    if (!dimension) return BR2_ERROR(br2::kNoInterface);
    Dgn8::Ref<Dgn8::IDPDimension2> more(Dgn8::Query<Dgn8::IDPDimension2>(element));
    auto color = [&](int32_t c) { return static_cast<short>(wrapper.TranslateColor(c)); };

    // Only the rounding step is used here; the digit count is not asked for.
    DimAccuracy(dimension->GetAccuracy(), &params.rounding, nullptr);
    params.measurementScale = dimension->GetScale();
    params.alternateUnits = 0;

    Dgn8::DimTextSettings text;
    Dgn8::DimGeometrySettings geometry;
    // The result is kept because geometry is used twice: the text settings need its lift, and the
    // extension distances further down need it even when the text settings fail.
    const bool hasGeometry = dimension->GetGeometrySettings(geometry) == br2::kSuccess;
    if (dimension->GetTextSettings(text) == br2::kSuccess && hasGeometry) {
        params.textHeight = text.height;
        params.textColor = color(text.color);
        params.boxedText = text.box == 1 || text.capsule == 1;
        params.fractionFlag = text.fraction == 1;
        // Translates the justification into the text mode that CreateStyle switches on: 0 becomes
        // 3, 1 becomes 2 and 3 becomes 1. Other values leave the default mode.
        switch (text.justification) {
        case 0:
            params.textMode = 3;
            break;
        case 1:
            params.textMode = 2;
            break;
        case 3:
            params.textMode = 1;
            break;
        default:
            break;
        }
        params.textLift = geometry.textLift;
        params.decimalComma = text.decimalComma == 1;
        params.suppressTrailingZeros = text.trailingZeros == 0;
        params.suppressLeadingZeros = text.leadingZeros == 0;

        // Architectural units (4) for English master units, decimal (2) otherwise.
        Dgn8::IDPModel* rawModel = nullptr;
        element->GetModel(&rawModel);
        Dgn8::Ref<Dgn8::IDPModel> model(rawModel);
        Dgn8::Ref<Dgn8::IDPModelUnits> modelUnits(model ? Dgn8::Query<Dgn8::IDPModelUnits>(model.Get())
                                                        : nullptr);
        int32_t modelMaster = 0, modelSub = 0;
        const bool hasModelMaster = modelUnits && modelUnits->GetMasterUnit(modelMaster) == br2::kSuccess;
        const bool hasModelSub = modelUnits && modelUnits->GetSubUnit(modelSub) == br2::kSuccess;
        Dgn8::DimUnitSettings units;
        const bool own = dimension->GetUnitSettings(units) == br2::kSuccess;
        params.linearUnitFormat = 2;
        // When the dimension has both units of its own, they decide alone. Angular kinds stay
        // decimal, and so does a scaled dimension whose model has a master unit: system 1 gives 4
        // at scale 1, but 2 at scale 2.
        if (own && units.hasMaster && units.hasSub) {
            const int kind = dimension->GetKind();
            const bool angular = (kind >= 5 && kind <= 10) || kind == 50 || kind == 51;
            if (model && !angular && units.masterSystem == 1) {
                params.linearUnitFormat = 4;
                if (hasModelMaster && params.measurementScale != 1) params.linearUnitFormat = 2;
            }
        } else {
            // Otherwise each missing unit is taken from the model, separately for master and sub.
            // Both must be found from one source or the other before system 1 selects format 4.
            const bool hasMaster = (own && units.hasMaster) || hasModelMaster;
            const int32_t master = own && units.hasMaster ? units.masterSystem : modelMaster;
            const bool hasSub = (own && units.hasSub) || hasModelSub;
            if (hasMaster && hasSub && master == 1) params.linearUnitFormat = 4;
        }
    }

    if (more) params.extensionColor = color(more->GetExtensionColor());
    if (Dgn8::Ref<Dgn8::IDPDisplayHeader> display(Dgn8::Query<Dgn8::IDPDisplayHeader>(element)); display)
        params.dimensionColor = color(display->GetColor());

    Dgn8::DimTerminatorSettings terminators;
    if (dimension->GetTerminatorSettings(terminators) == br2::kSuccess) {
        // The tick size is the mean of height and width: 0.2 and 0.4 give 0.3.
        const double size = terminators.height * 0.5 + terminators.width * 0.5;
        params.tickSize = DimTickSize(terminators.first, terminators.second, size);
        // An arrowhead's size is its length along the dimension line: the terminator's width (its
        // height is the size across, which the arrowhead's block gives).
        params.arrowSize = terminators.width;
        params.firstArrow = DimArrowCode(terminators.first);
        params.secondArrow = DimArrowCode(terminators.second);
        // Any value other than 1 hides the extension line, not just 0.
        params.suppressExt1 = terminators.extensionLine1 != 1;
        params.suppressExt2 = terminators.extensionLine2 != 1;
    }
    if (hasGeometry) {
        params.extensionOffset = geometry.extensionOffset;
        params.extensionBeyond = geometry.extensionBeyond;
    }
    params.suppressDimLines = dimension->GetDimensionLineMode() == 3;

    Dgn8::DimToleranceSettings tolerance;
    if (dimension->GetToleranceSettings(tolerance) == br2::kSuccess) {
        // Mode 2 shows limits and mode 1 a plus/minus tolerance; CreateStyle turns them into two
        // flags of which only one is set.
        params.toleranceMode = more && more->IsToleranceLimits() ? 2 : 1;
        // The style wants tolerance text as a factor of the main text height, so this must run
        // after textHeight is read: 0.1 against 0.2 gives 0.5. For a height near zero the raw size
        // is used, which avoids the division.
        params.toleranceTextFactor =
            params.textHeight < 1e-9 ? tolerance.textSize : tolerance.textSize / params.textHeight;
        params.upperTolerance = tolerance.upper;
        params.lowerTolerance = tolerance.lower;
    }
    return BR2_ERROR(br2::kSuccess);
}

// A field hashed here must also be compared in SameStyle; otherwise parameters that count as equal
// could hash differently and the lookup would miss an existing style.
size_t BR2DimStyleCache::KeyHash::operator()(const DimStyleParams& p) const {
    using br2dimstyle::HashReal;
    using br2dimstyle::Mix;
    size_t h = 0;
    for (double v :
         {p.rounding, p.overallScale, p.tickSize, p.extensionBeyond, p.extensionOffset, p.arrowSize, p.spare,
          p.textHeight, p.textLift, p.toleranceTextFactor, p.upperTolerance, p.lowerTolerance})
        Mix(h, HashReal(v));
    // The int{} conversions give the list a single element type, which the loop needs to deduce
    // it.
    for (int v : {p.alternateUnits,
                  p.suppressExt1,
                  p.suppressExt2,
                  p.suppressDimLines,
                  p.forceLineInside,
                  int{p.extensionColor},
                  int{p.dimensionColor},
                  p.firstArrow,
                  p.secondArrow,
                  int{p.textColor},
                  p.textMode,
                  p.fractionFlag,
                  p.linearUnitFormat,
                  p.decimalComma,
                  p.moveTextWithoutLeader,
                  p.suppressTrailingZeros,
                  p.suppressLeadingZeros,
                  p.boxedText,
                  p.toleranceMode,
                  int{p.angularDecimals},
                  int{p.angularUnitFormat}})
        Mix(h, std::hash<int>()(v));
    return h;
}

BR2DimStyleCache::BR2DimStyleCache(BR2ADWrapper& wrapper) : m_wrapper(wrapper) {}

// Returns the existing style for equal parameters, else creates and records one. The handle is
// nulled before the lookup, so it stays null when creation fails. A failure records nothing, so
// the next request with the same parameters tries again.
bool BR2DimStyleCache::GetDimStyle(const DimStyleParams& params, TkHandle* handle) {
    if (!handle) return false;
    *handle = TkHandle{};
    if (const auto found = m_index.find(params); found != m_index.end()) {
        *handle = m_entries[found->second].handle;
        return true;
    }
    char name[32];
    // The number is the count of styles already made: the first is MSSTYLE, the second MSSTYLE(1),
    // the third MSSTYLE(2). A failed creation does not use up a number.
    if (m_entries.empty())
        std::snprintf(name, sizeof name, "MSSTYLE");
    else
        std::snprintf(name, sizeof name, "MSSTYLE(%ld)", static_cast<long>(m_entries.size()));
    TkHandle created{};
    if (!CreateStyle(params, name, &created)) return false;
    m_entries.push_back(Entry{params, created, name});
    // The index holds a position rather than a pointer, because growing the list can move its
    // entries.
    m_index.emplace(params, m_entries.size() - 1);
    *handle = created;
    return true;
}

// Starts from the toolkit's defaults, overwrites them with the parameters and a block of fixed
// values, and adds the style under the given name. The handle is written only on success; toolkit
// errors are cleared here, so the caller sees just false.
bool BR2DimStyleCache::CreateStyle(const DimStyleParams& p, const std::string& name, TkHandle* handle) {
    TkDatabase* db = m_wrapper.Database();
    if (!db) return false;
    TkDimStyleVars v;
    if (!TkDimStyleDefaults(db, &v)) {
        TkClearError();
        return false;
    }
    v.linearFactor = p.measurementScale;
    v.forceLine = static_cast<int16_t>(p.forceLineInside);
    v.textHeight = p.textHeight;
    v.scale = p.overallScale;
    v.rounding = p.rounding;
    v.textColor = p.textColor;
    v.linearUnits = static_cast<int16_t>(p.linearUnitFormat);
    v.suppressExt1 = static_cast<int16_t>(p.suppressExt1);
    v.suppressExt2 = static_cast<int16_t>(p.suppressExt2);
    v.extensionExtend = p.extensionBeyond;
    v.extensionOffset = p.extensionOffset;
    v.arrowSize = p.arrowSize;
    v.tickSize = p.tickSize;
    v.extColor = p.extensionColor;
    v.lineColor = p.dimensionColor;
    v.angularDecimals = p.angularDecimals;
    v.angularUnits = p.angularUnitFormat;
    v.alternate = static_cast<int16_t>(p.alternateUnits);

    // Modes 1 and 2 centre the text on the dimension line and differ in whether it stays
    // horizontal (1) or follows the line (2). Mode 3 puts it above the line, with the lift as the
    // gap. Any other mode keeps the defaults.
    switch (p.textMode) {
    case 1:
    case 2:
        v.textInside = v.textOutside = p.textMode == 1 ? 1 : 0;
        v.textAbove = 0;
        v.gap = 0.09;
        v.textVertical = 0;
        break;
    case 3:
        v.textAbove = 1;
        v.gap = v.textVertical = p.textLift;
        v.textInside = v.textOutside = 0;
        break;
    default:
        break;
    }
    // A negative gap is how a dimension style asks for a frame around the text, so this must
    // follow the switch that sets the gap: 0.09 becomes -0.09.
    if (p.boxedText) v.gap = -v.gap;

    // Bit flags: 4 drops leading zeros and 8 trailing ones, so both give 12.
    v.zeroSuppress =
        static_cast<int16_t>((p.suppressTrailingZeros ? 8 : 0) + (p.suppressLeadingZeros ? 4 : 0));
    // The angular flags use other bits for the same choices: 1 for leading and 2 for trailing, so
    // both give 3.
    v.angularZeros =
        static_cast<int16_t>((p.suppressLeadingZeros ? 1 : 0) + (p.suppressTrailingZeros ? 2 : 0));
    v.decimalSeparator = p.decimalComma ? ',' : '.';
    v.textMove = p.moveTextWithoutLeader ? 2 : 0;
    v.fraction = p.fractionFlag ? 0 : 1;

    if (p.toleranceMode == 0) {
        v.tolerance = v.limits = 0;
    } else {
        v.tolerance = p.toleranceMode == 1 ? 1 : 0;
        v.limits = p.toleranceMode == 2 ? 1 : 0;
        // Unequal tolerances are written as two stacked values, so the factor is halved: 0.8
        // becomes 0.4 for +0.2/-0.1, but stays 0.8 when both are equal.
        v.toleranceFactor =
            p.upperTolerance != p.lowerTolerance ? p.toleranceTextFactor / 2 : p.toleranceTextFactor;
        v.toleranceDecimals = 4;
        v.toleranceMinus = p.lowerTolerance;
        v.tolerancePlus = p.upperTolerance;
        v.toleranceJustify = 1;
        v.toleranceZeros = 0;
    }

    v.block = TkHandle{};
    // The results are not checked: a block that cannot be had leaves a null handle, and the style
    // is still created.
    GetArrowBlock(p.firstArrow, &v.block1);
    GetArrowBlock(p.secondArrow, &v.block2);
    v.leaderBlock = v.block2;
    // Makes the style use block1 and block2 for its two ends instead of the single block, which is
    // left null above.
    v.separateArrows = 1;

    // From here to the add, apart from the line suppression, the values are the same for each
    // style and do not depend on the parameters.
    v.fit = 3;
    v.textInsideExt = 0;
    v.justify = 0;
    v.suppressLine1 = v.suppressLine2 = static_cast<int16_t>(p.suppressDimLines);
    v.lineExtend = 0;
    v.lineIncrement = 0.38;
    v.suppressOutside = 0;
    v.centerMark = 0;
    v.altFactor = 25.4;
    v.altRounding = 0;
    v.altDecimals = 0;
    v.altUnits = 2;
    v.altZeros = 0;
    v.altToleranceDecimals = 0;
    v.altToleranceZeros = 0;
    v.altPost[0] = 0;
    v.post[0] = 0;
    v.lineWeight = v.extWeight = -2;

    TkHandle created{};
    // The handle is reserved first and then passed to the add, which is given it by address; the
    // value after the add is the one returned.
    TkNextHandle(db, &created);
    if (!TkAddDimStyle(db, name.c_str(), &v, &created)) {
        TkClearError();
        return false;
    }
    *handle = created;
    return true;
}

// Gets the block for an arrow code, asking the toolkit on first use and keeping the handle for
// later styles. A code outside 0 to 3 is not an error: it returns true with a null handle.
bool BR2DimStyleCache::GetArrowBlock(int code, TkHandle* handle) {
    if (!handle) return false;
    *handle = TkHandle{};
    if (code < 0 || code > 3) return true;
    if (TkIsNullHandle(m_arrows[code])) {
        TkDatabase* db = m_wrapper.Database();
        if (!db || !TkArrowheadBlock(db, br2dimstyle::kArrowNames[code], &m_arrows[code])) {
            TkClearError();
            // Nulls the slot again so that a later call retries instead of returning whatever the
            // failed call left there.
            m_arrows[code] = TkHandle{};
            return false;
        }
    }
    *handle = m_arrows[code];
    return true;
}

// Opens the override list: the application id, the DSTYLE name and an opening brace, which
// EndDstyle must close. Whatever the argument held is overwritten without being freed, so pass an
// empty one. On success the caller owns the buffer and the open writer; on failure both are
// released and the argument is empty.
Error BR2DimStyleCache::BeginDstyle(BR2XData& data) {
    TkDatabase* db = m_wrapper.Database();
    if (!db) return BR2_ERROR(br2::kInternalError);
    data = BR2XData{};
    data.buffer = TkNewDataBuffer(br2dimstyle::kDstyleBytes);
    if (!data.buffer) return BR2_TOOLKIT_FAILURE();
    data.writer = TkOpenDataBuffer(data.buffer);
    TkHandle acad{};
    static const char kDstyle[] = "DSTYLE"; // written with its terminating zero, which is dropped
    // The items must be written in this order, and the chain stops at the first failure.
    const bool written = data.writer && TkFindAppId(db, "ACAD", &acad) &&
                         TkWriteDataItem(data.writer, 1001, acad) &&
                         TkWriteDataItem(data.writer, 1000, kDstyle, sizeof kDstyle) &&
                         TkWriteDataItem(data.writer, 1002, "{");
    if (!written) {
        // Taken before the cleanup, so that it reports the failed write and not the outcome of the
        // close or free.
        const Error failure = BR2_TOOLKIT_FAILURE();
        if (data.writer) TkCloseDataBuffer(data.writer);
        TkFreeDataBuffer(data.buffer);
        data = BR2XData{};
        return failure;
    }
    return BR2_ERROR(br2::kSuccess);
}

// Adds one override as a pair, the variable's group code (279) and then its value (2). It must be
// called between BeginDstyle and EndDstyle; without an open writer it is refused.
Error BR2DimStyleCache::DstyleTextMove(BR2XData& data) {
    if (!data.buffer || !data.writer) return BR2_ERROR(br2::kInvalidParameter);
    if (!TkWriteDataItem(data.writer, 1070, int32_t{279}) || !TkWriteDataItem(data.writer, 1070, int32_t{2}))
        return BR2_TOOLKIT_FAILURE();
    return BR2_ERROR(br2::kSuccess);
}

// Adds the text pattern override under group code 3. The "<>" stands for the measured value, so
// prefix "R" and a null suffix give "R<>". Null on either side counts as empty text.
Error BR2DimStyleCache::DstylePost(BR2XData& data, const char* prefix, const char* suffix) {
    if (!data.buffer || !data.writer) return BR2_ERROR(br2::kInvalidParameter);
    std::string text = prefix ? prefix : "";
    text += "<>";
    text += suffix ? suffix : "";
    if (!TkWriteDataItem(data.writer, 1070, int32_t{3}) ||
        !TkWriteDataItem(data.writer, 1000, text.data(), text.size()))
        return BR2_TOOLKIT_FAILURE();
    return BR2_ERROR(br2::kSuccess);
}

// Writes the closing brace and closes the writer even when that write fails. The buffer is kept
// for the caller to attach or free. Since the writer is then null, a second call or a further
// override returns an invalid parameter error.
Error BR2DimStyleCache::EndDstyle(BR2XData& data) {
    if (!data.buffer || !data.writer) return BR2_ERROR(br2::kInvalidParameter);
    const bool written = TkWriteDataItem(data.writer, 1002, "}") != 0;
    const Error failure = written ? BR2_ERROR(br2::kSuccess) : BR2_TOOLKIT_FAILURE();
    TkCloseDataBuffer(data.writer);
    data.writer = nullptr;
    return failure;
}
