// The image writers: the bookkeeping they share, PNG through libpng, and BMP.
#include "gxpng.h"

#include "gxwin.h"
#include "internal.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gx {

namespace {

std::string SystemMessage(int error) {
    return std::strerror(error);
}

// Removes what a failed writer made: a regular file only (never a device such as /dev/null).
void RemoveFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

} // namespace

// ---- the shared part ----

ImageWriter::~ImageWriter() = default;

bool ImageWriter::Fail(std::string message) {
    if (m_phase == Phase::Failed) return false;
    m_error = std::move(message);
    if (m_phase == Phase::Open) {
        Close();
        RemoveFile(m_path);
    }
    m_phase = Phase::Failed;
    return false;
}

bool ImageWriter::Open(std::string_view path, uint32_t width, uint32_t height, PixelOrder order) {
    if (m_phase != Phase::Idle) return Fail(m_phase == Phase::Failed ? m_error : "The writer is in use.");
    if (width < 1 || height < 1 || width > 0x7FFFFFFFu / 3 || height > 0x7FFFFFFFu) {
        m_phase = Phase::Failed;
        m_error = SystemMessage(EINVAL);
        return false;
    }
    m_width = width;
    m_height = height;
    m_order = order;
    m_path = ToNativePath(path);
    if (!Begin(m_path)) {
        m_phase = Phase::Open; // what Begin made goes
        return Fail(m_error);
    }
    m_phase = Phase::Open;
    return true;
}

bool ImageWriter::WriteRows(const void* rows, ptrdiff_t stride, uint32_t count) {
    if (m_phase != Phase::Open) return Fail(m_phase == Phase::Failed ? m_error : SystemMessage(EBADF));
    if (count > m_height - m_rows) return Fail("More rows than the image has.");
    if (count > 0 && !rows) return Fail(SystemMessage(EINVAL));
    const BYTE* row = static_cast<const BYTE*>(rows);
    for (uint32_t i = 0; i < count; ++i, row += stride) {
        if (!PutRow(row)) return Fail(m_error);
        ++m_rows;
    }
    return true;
}

bool ImageWriter::Finish() {
    if (m_phase != Phase::Open) return Fail(m_phase == Phase::Failed ? m_error : SystemMessage(EBADF));
    if (m_rows != m_height) return Fail("The image lacks rows.");
    if (!End()) return Fail(m_error);
    m_phase = Phase::Done;
    return true;
}

void ImageWriter::Abort() {
    if (m_phase == Phase::Open) Fail(SystemMessage(ECANCELED));
}

// ---- PNG ----

// What the write callback needs.
struct PngIo {
    std::FILE* file = nullptr;
    std::string* message = nullptr;
};

struct PngWriter::Png {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string message; // what libpng or the file said
    PngIo io;
};

namespace {

void PngOnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<std::string*>(png_get_error_ptr(png));
    if (state->empty()) *state = message;
    png_longjmp(png, 1);
}

void PngOnWarning(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep data, size_t length) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, io->file) != length) {
        *io->message = SystemMessage(errno ? errno : EIO);
        png_error(png, "write");
    }
}

void PngFlush(png_structp) {}

} // namespace

PngWriter::PngWriter() : m_png(std::make_unique<Png>()) {}

PngWriter::~PngWriter() {
    Abort();
}

bool PngWriter::Begin(const std::string& path) {
    Png& p = *m_png;
    p.file = OpenFile(path, "wb");
    if (!p.file) {
        m_error = SystemMessage(errno);
        return false;
    }
    p.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &p.message, PngOnError, PngOnWarning);
    if (p.png) p.info = png_create_info_struct(p.png);
    if (!p.png || !p.info) {
        m_error = SystemMessage(ENOMEM);
        return false;
    }
    p.io = PngIo{p.file, &p.message};
    if (setjmp(png_jmpbuf(p.png))) {
        m_error = p.message;
        return false;
    }
    png_set_write_fn(p.png, &p.io, PngWrite, PngFlush);
    png_set_IHDR(p.png, p.info, m_width, m_height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Drawings are mostly flat ground: the fastest compression with row-to-row filters keeps them small.
    png_set_compression_level(p.png, 1);
    png_set_filter(p.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_write_info(p.png, p.info);
    if (m_order == PixelOrder::Bgr) png_set_bgr(p.png);
    return true;
}

bool PngWriter::PutRow(const BYTE* row) {
    Png& p = *m_png;
    if (setjmp(png_jmpbuf(p.png))) {
        m_error = p.message;
        return false;
    }
    png_write_row(p.png, row);
    return true;
}

bool PngWriter::End() {
    Png& p = *m_png;
    if (setjmp(png_jmpbuf(p.png))) {
        m_error = p.message;
        return false;
    }
    png_write_end(p.png, p.info);
    png_destroy_write_struct(&p.png, &p.info);
    std::FILE* file = std::exchange(p.file, nullptr);
    errno = 0;
    if (std::fclose(file) != 0) {
        m_error = SystemMessage(errno ? errno : EIO);
        return false;
    }
    return true;
}

void PngWriter::Close() {
    Png& p = *m_png;
    if (p.png) png_destroy_write_struct(&p.png, p.info ? &p.info : nullptr);
    p.png = nullptr;
    p.info = nullptr;
    if (p.file) std::fclose(std::exchange(p.file, nullptr));
}

// ---- BMP ----

BmpWriter::BmpWriter() = default;

BmpWriter::~BmpWriter() {
    Abort();
}

bool BmpWriter::Begin(const std::string& path) {
    m_stride = (static_cast<size_t>(m_width) * 3 + 3) & ~size_t{3};
    const uint64_t image = static_cast<uint64_t>(m_stride) * m_height;
    constexpr uint64_t headers = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    if (image + headers > 0xFFFFFFFFu || m_height > 0x7FFFFFFFu) {
        m_error = SystemMessage(EFBIG);
        return false;
    }
    m_row.reset(new (std::nothrow) BYTE[m_stride]());
    if (!m_row) {
        m_error = SystemMessage(ENOMEM);
        return false;
    }
    m_fd = OpenFileDescriptor(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (m_fd < 0) {
        m_error = SystemMessage(errno);
        return false;
    }
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfSize = static_cast<DWORD>(image + headers);
    file.bfOffBits = static_cast<DWORD>(headers);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = static_cast<LONG>(m_width);
    info.biHeight = static_cast<LONG>(m_height);
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(image);
    info.biXPelsPerMeter = info.biYPelsPerMeter = 3780; // 96 pixels per inch
    BYTE head[headers];
    std::memcpy(head, &file, sizeof file);
    std::memcpy(head + sizeof file, &info, sizeof info);
    if (::pwrite(m_fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) {
        m_error = SystemMessage(errno ? errno : EIO);
        return false;
    }
    return true;
}

bool BmpWriter::PutRow(const BYTE* row) {
    // Rows arrive top first; the file holds them bottom first.
    BYTE* out = m_row.get();
    if (m_order == PixelOrder::Bgr) {
        std::memcpy(out, row, static_cast<size_t>(m_width) * 3);
    } else {
        for (uint32_t x = 0; x < m_width; ++x, row += 3, out += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
        }
    }
    const uint64_t offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) +
                            static_cast<uint64_t>(m_height - 1 - RowsWritten()) * m_stride;
    size_t done = 0;
    while (done < m_stride) {
        const ssize_t n =
            ::pwrite(m_fd, m_row.get() + done, m_stride - done, static_cast<off_t>(offset + done));
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            m_error = SystemMessage(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool BmpWriter::End() {
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        m_error = SystemMessage(errno);
        return false;
    }
    return true;
}

void BmpWriter::Close() {
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
}

std::unique_ptr<ImageWriter> MakeImageWriter(std::string_view path) {
    if (detail::EndsWithNoCase(path, ".bmp")) return std::make_unique<BmpWriter>();
    return std::make_unique<PngWriter>();
}

} // namespace gx
