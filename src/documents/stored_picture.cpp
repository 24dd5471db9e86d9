/*
 * Decodes picture bytes to an image no larger than a bound. decode first asks QImageReader for the
 * size: a PNG whose RGBA pixels would pass kWholeDecodeBytes is streamed through libpng row by row
 * into a Reduction that averages the rows down, so the full picture is never held in memory. Other
 * pictures are read scaled by the reader and, if still too large, scaled again. decodeInBackground
 * runs decode on a fresh WorkerThread.
 */
#include "documents/stored_picture.h"

#include "base/worker_thread.h"

#include <QBuffer>
#include <QImageReader>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace storedpicture {

namespace {

// A PNG whose whole decoding takes no more than this is decoded whole and
// then reduced, the toolkit's own way (colour profiles and gamma kept).
constexpr qint64 kWholeDecodeBytes = 64LL * 1024 * 1024;

// Only shrinks: a size within the bound is kept; otherwise it is scaled to fit with its aspect
// kept, at least 1x1. For example, 4000x1000 in 500x500 gives 500x125, and 10000x1 gives 500x0,
// expanded to 500x1.
QSize fitted(QSize size, QSize bound)
{
    if (size.width() <= bound.width() && size.height() <= bound.height())
        return size;
    return size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The source rows, in order, reduced to the target size: each target pixel
// is the mean of the source pixels that fall in it (alpha-weighted). One
// target row is summed at a time.
class Reduction {
public:
    // Must come before any add. Maps each source column to a target column: 10 source columns into
    // 3 give x*3/10 = 0,0,0,0,1,1,1,2,2,2, so the column counts are 4, 3 and 3.
    void start(int sourceWidth, int sourceHeight, QSize target)
    {
        m_sourceHeight = sourceHeight;
        m_image = QImage(target, QImage::Format_RGBA8888_Premultiplied);
        // A target row that no source row reaches stays transparent.
        m_image.fill(Qt::transparent);
        m_column.resize(size_t(sourceWidth));
        m_columnCount.assign(size_t(target.width()), 0);
        for (int x = 0; x < sourceWidth; ++x) {
            m_column[size_t(x)] = int(qint64(x) * target.width() / sourceWidth);
            ++m_columnCount[size_t(m_column[size_t(x)])];
        }
        m_sums.assign(size_t(target.width()) * 4, 0.0);
    }

    // row: the source row y, 8-bit RGBA.
    void add(qint64 y, const unsigned char *row)
    {
        // With 10 source rows and 3 target rows, rows 0-3 go to row 0, 4-6 to row 1 and 7-9 to row
        // 2. Rows must come in increasing order, because a target row is written once, when the
        // next one begins.
        const int targetRow = int(y * m_image.height() / m_sourceHeight);
        if (targetRow != m_row)
            flush();
        m_row = targetRow;
        ++m_rows;
        double *sums = m_sums.data();
        const size_t width = m_column.size();
        for (size_t x = 0; x < width; ++x, row += 4) {
            // Colour is weighted by alpha, so a transparent pixel's colour adds nothing; alpha
            // itself is summed plainly.
            const unsigned alpha = row[3];
            double *s = sums + size_t(m_column[x]) * 4;
            s[0] += row[0] * alpha;
            s[1] += row[1] * alpha;
            s[2] += row[2] * alpha;
            s[3] += alpha;
        }
    }

    QImage finish()
    {
        flush();
        // From RGBA byte order to the toolkit's native premultiplied format.
        return m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private:
    void flush()
    {
        // Nothing to write before the first add or right after a flush.
        if (m_rows == 0 || m_row < 0)
            return;
        uchar *line = m_image.scanLine(m_row);
        for (size_t x = 0; x < m_columnCount.size(); ++x) {
            // The number of source pixels that fell into this target pixel: its column count times
            // the rows summed.
            const double count = double(m_columnCount[x]) * m_rows;
            double *s = m_sums.data() + x * 4;
            if (count > 0) {
                // The alpha-weighted sum over count*255 is the mean premultiplied colour, which
                // the premultiplied image expects; adding 0.5 rounds to the nearest value.
                line[x * 4 + 0] = uchar(s[0] / (count * 255) + 0.5);
                line[x * 4 + 1] = uchar(s[1] / (count * 255) + 0.5);
                line[x * 4 + 2] = uchar(s[2] / (count * 255) + 0.5);
                line[x * 4 + 3] = uchar(s[3] / count + 0.5);
            }
            // Cleared for the next target row.
            s[0] = s[1] = s[2] = s[3] = 0;
        }
        m_rows = 0;
    }

    qint64 m_sourceHeight = 1;
    QImage m_image;
    std::vector<int> m_column;
    std::vector<qint64> m_columnCount;
    std::vector<double> m_sums;
    int m_row = -1;
    qint64 m_rows = 0;
};

// The PNG bytes and the read position that readBytes advances.
struct Source {
    const unsigned char *data;
    size_t size;
    size_t at;
};

void readBytes(png_structp png, png_bytep out, size_t count)
{
    auto *source = static_cast<Source *>(png_get_io_ptr(png));
    // Compared as remaining bytes, so at + count cannot overflow; a short read raises a libpng
    // error, which jumps back to readReduced.
    if (source->size - source->at < count)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

// Warnings are dropped; only errors stop the read.
void ignoreWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back here: this function holds no
// object that needs destroying, the caller owns the buffers.
bool readReduced(png_structp png, png_infop info, Source *source, Reduction &reduction, std::vector<unsigned char> &row,
                 QSize bound)
{
    // setjmp returns nonzero when libpng jumps back after an error, and the read then counts as
    // failed.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, readBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // Every kind of PNG as 8-bit RGBA rows.
    png_set_expand(png);
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    // The reduction reads 4 bytes per pixel, so empty pictures and shorter rows are refused.
    if (width == 0 || height == 0 || png_get_rowbytes(png, info) < size_t(width) * 4)
        return false;
    row.resize(png_get_rowbytes(png, info));
    reduction.start(int(width), int(height), fitted(QSize(int(width), int(height)), bound));
    if (!interlaced) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            reduction.add(y, row.data());
        }
        return true;
    }
    // An interlaced picture comes as seven reduced pictures; the last holds
    // every odd row whole, which is enough for a reduced copy.
    if (height < 2)
        return false;
    for (int pass = 0; pass < 7; ++pass) {
        const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
        if (rows == 0 || PNG_PASS_COLS(width, pass) == 0)
            continue;
        // Rows of the earlier passes are still read, only to move the stream forward.
        for (png_uint_32 i = 0; i < rows; ++i) {
            png_read_row(png, row.data(), nullptr);
            // Row i of pass 6 is source row 2i+1, so rows 1, 3, 5 and so on arrive in the
            // increasing order that add needs.
            if (pass == 6)
                reduction.add(qint64(i) * 2 + 1, row.data());
        }
    }
    return true;
}

QImage decodeLargePng(const QByteArray &bytes, QSize bound)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    if (!png)
        return QImage();
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return QImage();
    }
    Source source{reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()), 0};
    Reduction reduction;
    std::vector<unsigned char> row;
    const bool read = readReduced(png, info, &source, reduction, row, bound);
    // Freed whether or not the read succeeded.
    png_destroy_read_struct(&png, &info, nullptr);
    return read ? reduction.finish() : QImage();
}

} // namespace

QImage decode(const QByteArray &bytes, QSize bound)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // For example, 5000x4000 pixels at 4 bytes is 80,000,000 bytes, over the 67,108,864 of
    // kWholeDecodeBytes, so the picture is streamed; 4000x4000 (64,000,000 bytes) is decoded
    // whole.
    if (size.isValid() && reader.format() == "png" && qint64(size.width()) * size.height() * 4 > kWholeDecodeBytes)
        return decodeLargePng(bytes, bound);
    if (size.isValid()) {
        const QSize target = fitted(size, bound);
        // Setting a scaled size lets readers that support it decode straight to the smaller size.
        if (target != size)
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    // The reader may ignore the scaled size or report no size beforehand, so any result still over
    // the bound is scaled down here.
    if (!image.isNull() && (image.width() > bound.width() || image.height() > bound.height()))
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QCoro::Task<QImage> decodeInBackground(QByteArray bytes, QSize bound)
{
    // A fresh worker for each call, kept alive by the shared_ptr while the run is awaited.
    auto worker = std::make_shared<WorkerThread>(QStringLiteral("picture"));
    std::function<QImage()> work = [bytes, bound] { return decode(bytes, bound); };
    QImage image = co_await worker->run<QImage>(std::move(work));
    co_return image;
}

} // namespace storedpicture
