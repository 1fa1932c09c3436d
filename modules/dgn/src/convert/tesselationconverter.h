// The tessellation converter (kind 3): a cone becomes a 10 x 10 polygon mesh; every other solid
// only runs its input check.
#pragma once

#include "convert/sdaconverter.h"

namespace SDA {

class TesselationConverter : public virtual BaseConverter {
public:
    explicit TesselationConverter(TkDatabase* database) : BaseConverter(database) {}

    int GetKind() override { return kTesselation; }
    int ConvertCone(const Ellipse* first, const Ellipse* second, ConversionInfo* record) override;
};

} // namespace SDA
