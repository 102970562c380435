/*
 * Builds ZIP archives byte by byte for the tests, with per-member switches that break signatures,
 * sizes, offsets or data. zip_build makes two passes: the first writes each member's local header
 * and data and collects its offset, CRC and packed size. The second pass uses those values to
 * write one central directory record per member, and the end record follows. The optional layout
 * reports where each record, and the whole directory, sits so tests can patch them. Every
 * multi-byte field is little-endian through put16 and put32.
 */
#include "zip_util.h"

#include <string.h>

#include <zlib.h>

// Writes the low 16 bits, low byte first: 0x1234 becomes 34 12; higher bits are dropped.
static void put16(Bytes& out, uint32_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

static void put32(Bytes& out, uint32_t v)
{
    // Low half first, so 0x04034B50 is written as 50 4B 03 04.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

Bytes zip_deflate_raw(const Bytes& data)
{
    z_stream s;
    memset(&s, 0, sizeof s);
    // Window bits of -15 give raw deflate with no zlib header or trailer, which is the form ZIP
    // method 8 stores.
    deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus slack lets one Z_FINISH call finish the stream, and the buffer is then cut
    // to total_out.
    Bytes out(deflateBound(&s, (uLong)data.size()) + 16);
    s.next_in = const_cast<uint8_t*>(data.data());
    s.avail_in = (uInt)data.size();
    s.next_out = out.data();
    s.avail_out = (uInt)out.size();
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

Bytes zip_build(const std::vector<ZipMember>& members, const ZipEnd& end, ZipLayout* layout)
{
    // A null layout points at a local, so later writes need no checks.
    ZipLayout unused;
    if (layout == nullptr)
        layout = &unused;
    layout->record_offsets.clear();
    Bytes archive;
    std::vector<uint32_t> offsets, crcs, packed_sizes;
    for (const ZipMember& m : members) {
        // A member listed only in the directory gets zero placeholders, keeping the three vectors
        // indexed in step with members for the second pass.
        if (m.central_only) {
            offsets.push_back(0);
            crcs.push_back(0);
            packed_sizes.push_back(0);
            continue;
        }
        Bytes data = m.method == 8 ? zip_deflate_raw(m.content) : m.content;
        // Trims bytes from the end of the packed data, down to empty at most; the local header and
        // directory then record the trimmed size.
        if (m.drop_data > 0)
            data.resize(data.size() > m.drop_data ? data.size() - m.drop_data : 0);
        // The CRC covers the unpacked content, not the packed data.
        uint32_t crc = (uint32_t)crc32(0, m.content.data(), (uInt)m.content.size());
        offsets.push_back((uint32_t)archive.size());
        crcs.push_back(crc);
        packed_sizes.push_back((uint32_t)data.size());
        put32(archive, m.broken_local ? 0x04034B51u : 0x04034B50u);
        put16(archive, 20);                 // version needed
        put16(archive, 0);                  // flags
        put16(archive, (uint32_t)m.method);
        // Time and date are fixed, so equal inputs build identical archives.
        put16(archive, 0);                  // time
        put16(archive, 0x21);               // date
        put32(archive, crc);
        put32(archive, (uint32_t)data.size());
        put32(archive, (uint32_t)m.content.size());
        put16(archive, (uint32_t)m.name.size());
        put16(archive, m.local_extra);
        archive.insert(archive.end(), m.name.begin(), m.name.end());
        archive.insert(archive.end(), m.local_extra, 0);
        archive.insert(archive.end(), data.begin(), data.end());
    }
    uint32_t dir_offset = (uint32_t)archive.size();
    for (size_t i = 0; i < members.size(); i++) {
        const ZipMember& m = members[i];
        // Offsets are relative to the directory's start, so the first record is at 0.
        layout->record_offsets.push_back((uint32_t)archive.size() - dir_offset);
        put32(archive, m.broken_signature ? 0x02014B4Fu : 0x02014B50u);
        put16(archive, 20);                 // made by
        put16(archive, 20);                 // needed
        put16(archive, 0);                  // flags
        put16(archive, (uint32_t)m.method);
        put16(archive, 0);
        put16(archive, 0x21);
        put32(archive, crcs[i]);
        // A negative override keeps the real value; zero or more replaces it.
        put32(archive, m.central_compressed >= 0 ? (uint32_t)m.central_compressed : packed_sizes[i]);
        put32(archive, m.central_size >= 0 ? (uint32_t)m.central_size : (uint32_t)m.content.size());
        put16(archive, (uint32_t)m.name.size());
        put16(archive, m.central_extra);
        put16(archive, m.central_comment);
        put16(archive, 0);                  // disk
        put16(archive, 0);                  // internal attributes
        put32(archive, 0);                  // external attributes
        put32(archive, m.central_offset >= 0 ? (uint32_t)m.central_offset : offsets[i]);
        archive.insert(archive.end(), m.name.begin(), m.name.end());
        archive.insert(archive.end(), m.central_extra, 0);
        archive.insert(archive.end(), m.central_comment, 'c');
    }
    uint32_t dir_size = (uint32_t)archive.size() - dir_offset;
    layout->dir_offset = dir_offset;
    layout->dir_size = dir_size;
    // The same count goes into both the disk and total record fields.
    uint32_t records = end.records >= 0 ? (uint32_t)end.records : (uint32_t)members.size();
    put32(archive, 0x06054B50u);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, records);
    put16(archive, records);
    // The overrides change only the written end record; the layout keeps the true offset and size.
    put32(archive, end.dir_size >= 0 ? (uint32_t)end.dir_size : dir_size);
    put32(archive, end.dir_offset >= 0 ? (uint32_t)end.dir_offset : dir_offset);
    put16(archive, (uint32_t)end.comment.size());
    archive.insert(archive.end(), end.comment.begin(), end.comment.end());
    return archive;
}
