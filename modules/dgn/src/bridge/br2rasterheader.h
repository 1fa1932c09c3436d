// Rasters of a DGN design as DWG IMAGEs: raster references show the file they name, at the size the
// file's header gives; rasters stored in the design are first written beside it as PNG or BMP files
// (in the tuner's folder, under the tuner's names). Each file has one IMAGEDEF, entered into the
// "ACAD_IMAGE_DICT" dictionary, which is made when the database lacks it.
#pragma once

#include "bridge/br2adwrapper.h"

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class BR2Tuner;

class BR2RasterHeader {
public:
    BR2RasterHeader(BR2ADWrapper& wrapper, BR2Tuner* tuner) : m_wrapper(wrapper), m_tuner(tuner) {}
    BR2RasterHeader(const BR2RasterHeader&) = delete;
    BR2RasterHeader& operator=(const BR2RasterHeader&) = delete;

    // The design's file object, whose colour table is the rasters' palette (not referenced here).
    void SetFileObject(Dgn8::IDPFileObject* file) { m_file = file; }

    // A raster reference (type 90) as an IMAGE of its file: 87 for null, 0x80004002 without the
    // facet, the name's failure, else CreateImage's code. A file whose size cannot be read is 1 x 1.
    Dgn8::Error ConvertRasterReference(Dgn8::IDPElement* element);
    // A raster stored in the design (type 87) written as a file and shown as an IMAGE: 87, 0x80004002,
    // 50 for a folder or name the tuner does not give and for formats 1 and 24 (and others not
    // written), 13 for data that does not hold the pixels, 8 without memory, 1359 without a palette
    // or when the file cannot be made, the PNG writer's failure, else CreateImage's code. A failure
    // leaves no file.
    Dgn8::Error ConvertEmbeddedRaster(Dgn8::IDPElement* element);
    // One IMAGE of the file, with its IMAGEDEF made or found: the header's failure, 1359 when the
    // IMAGEDEF cannot be made, else the add's code. `reference` tells a raster reference (its header
    // only a new handle) from a stored raster (the element's header).
    Dgn8::Error CreateImage(const std::string& path, Dgn8::IDPElement* element, bool reference, bool transparent,
                            double u, double v, const Dgn8::Point3D& insertion, uint32_t width, uint32_t height);

    // The pixel size of a BMP or JPEG file, opened as named, else in `folder`, else by its name
    // alone: false for another kind or a file whose header cannot be read.
    static bool GetImageFileSize(const std::string& path, uint32_t& width, uint32_t& height,
                                 const std::string& folder);
    // The "ACAD_IMAGE_DICT" dictionary, found in or added to the root dictionary (the dictionary that
    // holds "ACAD_LAYOUT"): false when there is none and none can be made.
    bool EnsureImageDictionary();
    // The IMAGEDEF of the file of this path made so far (null when none).
    TkHandle FindImageDef(const std::string& path) const;
    // Enters the IMAGEDEF into the image dictionary under the file's base name, made unique with
    // "(2)", "(3)" ... when taken: false on any failure (the toolkit's error cleared).
    bool AddImageDef(const std::string& path, const TkHandle& definition);
    // The file's name without folder and extension, at most 255 characters.
    static std::string ImageDefName(const std::string& path);

    // The palette of the design's colour table: entry j is table entry (j - 1) mod 256, red, green and
    // blue; entries the table lacks come from the default DGN table. False when it cannot be read.
    bool MakePalette(uint8_t palette[256 * 3]) const;
    // The BMP file of a raster: 13 for data that does not hold the pixels, 50 for a format not written.
    static Dgn8::Error WriteBmp(Dgn8::IDPRasterHeader2* raster, const uint8_t palette[256 * 3],
                                std::vector<uint8_t>& bmp);

    TkHandle ImageDictionary() const { return m_dictionary; }

private:
    BR2ADWrapper& m_wrapper;
    BR2Tuner* m_tuner;
    Dgn8::IDPFileObject* m_file = nullptr;
    TkHandle m_dictionary{};                               // "ACAD_IMAGE_DICT", null until known
    std::unordered_map<std::string, TkHandle> m_definitions; // IMAGEDEFs by the full path of their file
    std::vector<uint8_t> m_bytes;                          // the file being written
};
