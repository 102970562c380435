// ZIP archives built in memory (zip_build.h).
#include "zip_build.h"

#include <stdio.h>
#include <string.h>

#include <zlib.h>

#include "files.h"

// Writes the low 16 bits, low byte first. Any higher bits are dropped.
void zip_put16(Bytes& out, uint32_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

void zip_put32(Bytes& out, uint32_t v)
{
    // Example: 0x04034B50 is written as the bytes 50 4B 03 04.
    zip_put16(out, v & 0xFFFF);
    zip_put16(out, v >> 16);
}

// Overwrites four bytes in place, so at + 4 must lie within out.
void zip_set32(Bytes& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out[at + (size_t)i] = (uint8_t)(v >> (8 * i));
}

Bytes zip_deflate_raw(const Bytes& data)
{
    z_stream s;
    memset(&s, 0, sizeof s);
    // Window bits of -15 give raw DEFLATE without the zlib header or trailer, which is how ZIP
    // method 8 stores data.
    deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized from deflateBound plus a margin, so a single Z_FINISH pass fits;
    // total_out then trims it.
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
    // A local layout stands in when none is passed, so the writes below need no null checks.
    ZipLayout unused;
    if (layout == nullptr)
        layout = &unused;
    layout->record_offsets.clear();
    Bytes archive;
    std::vector<uint32_t> offsets, crcs, packed_sizes;
    for (const ZipMember& m : members) {
        // Zero placeholders keep offsets, crcs and packed_sizes indexed in step with members for
        // the directory loop.
        if (m.central_only) {
            offsets.push_back(0);
            crcs.push_back(0);
            packed_sizes.push_back(0);
            continue;
        }
        Bytes data = m.method == 8 ? zip_deflate_raw(m.content) : m.content;
        // Example: 100 bytes with drop_data 30 keeps 70 bytes, and drop_data of 100 or more keeps
        // none. The cut length becomes the compressed size.
        if (m.drop_data > 0)
            data.resize(data.size() > m.drop_data ? data.size() - m.drop_data : 0);
        // The CRC is taken over the uncompressed content before any cut, so a shortened member
        // still states the full content's checksum.
        uint32_t crc = (uint32_t)crc32(0, m.content.data(), (uInt)m.content.size());
        offsets.push_back((uint32_t)archive.size());
        crcs.push_back(crc);
        packed_sizes.push_back((uint32_t)data.size());
        zip_put32(archive, m.broken_local ? 0x04034B51u : 0x04034B50u);
        zip_put16(archive, 20);             // version needed
        zip_put16(archive, 0);              // flags
        zip_put16(archive, (uint32_t)m.method);
        zip_put16(archive, 0);              // time
        zip_put16(archive, 0x21);           // date
        zip_put32(archive, crc);
        zip_put32(archive, (uint32_t)data.size());
        zip_put32(archive, (uint32_t)m.content.size());
        zip_put16(archive, (uint32_t)m.name.size());
        zip_put16(archive, m.local_extra);
        archive.insert(archive.end(), m.name.begin(), m.name.end());
        archive.insert(archive.end(), m.local_extra, 0);
        archive.insert(archive.end(), data.begin(), data.end());
    }
    uint32_t dir_offset = (uint32_t)archive.size();
    for (size_t i = 0; i < members.size(); i++) {
        const ZipMember& m = members[i];
        // Offsets are relative to the directory's start. Adding dir_offset gives a record's place
        // in the archive, for patching with zip_set32.
        layout->record_offsets.push_back((uint32_t)archive.size() - dir_offset);
        zip_put32(archive, m.broken_signature ? 0x02014B4Fu : 0x02014B50u);
        zip_put16(archive, 20);             // made by
        zip_put16(archive, 20);             // needed
        zip_put16(archive, 0);              // flags
        zip_put16(archive, (uint32_t)m.method);
        zip_put16(archive, 0);
        zip_put16(archive, 0x21);
        zip_put32(archive, crcs[i]);
        // An override of 0 or more wins. Otherwise a central-only member gets the 0 placeholder.
        zip_put32(archive, m.central_compressed >= 0 ? (uint32_t)m.central_compressed : packed_sizes[i]);
        zip_put32(archive, m.central_size >= 0 ? (uint32_t)m.central_size : (uint32_t)m.content.size());
        zip_put16(archive, (uint32_t)m.name.size());
        zip_put16(archive, m.central_extra);
        zip_put16(archive, m.central_comment);
        zip_put16(archive, 0);              // disk
        zip_put16(archive, 0);              // internal attributes
        zip_put32(archive, 0);              // external attributes
        zip_put32(archive, m.central_offset >= 0 ? (uint32_t)m.central_offset : offsets[i]);
        archive.insert(archive.end(), m.name.begin(), m.name.end());
        archive.insert(archive.end(), m.central_extra, 0);
        // Comment bytes are filled with 'c'.
        archive.insert(archive.end(), m.central_comment, 'c');
    }
    uint32_t dir_size = (uint32_t)archive.size() - dir_offset;
    layout->dir_offset = dir_offset;
    layout->dir_size = dir_size;
    // The same count goes in both the disk and total fields. Counts above 65535 are cut by
    // zip_put16.
    uint32_t records = end.records >= 0 ? (uint32_t)end.records : (uint32_t)members.size();
    zip_put32(archive, 0x06054B50u);
    zip_put16(archive, 0);
    zip_put16(archive, 0);
    zip_put16(archive, records);
    zip_put16(archive, records);
    zip_put32(archive, end.dir_size >= 0 ? (uint32_t)end.dir_size : dir_size);
    zip_put32(archive, end.dir_offset >= 0 ? (uint32_t)end.dir_offset : dir_offset);
    zip_put16(archive, (uint32_t)end.comment.size());
    archive.insert(archive.end(), end.comment.begin(), end.comment.end());
    return archive;
}

ZipMember zip_member(const std::string& name, const Bytes& content, int method)
{
    ZipMember m;
    m.name = name;
    m.content = content;
    m.method = method;
    return m;
}

std::vector<ZipMember> zip_records_for_one_member(const Bytes& content, int records)
{
    std::vector<ZipMember> members;
    members.push_back(zip_member("a.nes", content, 8));
    // Deflated the same way as a.nes, so the extra records state its real compressed size.
    const Bytes packed = zip_deflate_raw(content);
    for (int i = 1; i < records; i++) {
        ZipMember m;
        char name[32];
        snprintf(name, sizeof name, "b%05d.nes", i);
        m.name = name;
        m.central_only = true;
        m.method = 8;
        // Every extra record points at offset 0, the local header of a.nes.
        m.central_offset = 0;
        m.central_size = (int64_t)content.size();
        m.central_compressed = (int64_t)packed.size();
        members.push_back(m);
    }
    return members;
}

// The same field layout as zip_build's end record, but with a zero comment length.
Bytes zip_end_record(uint32_t records, uint32_t dir_size, uint32_t dir_offset)
{
    Bytes end;
    zip_put32(end, 0x06054B50u);
    zip_put16(end, 0);
    zip_put16(end, 0);
    zip_put16(end, records);
    zip_put16(end, records);
    zip_put32(end, dir_size);
    zip_put32(end, dir_offset);
    zip_put16(end, 0);
    return end;
}

bool zip_write_sparse(const std::string& path, const Bytes& head, int64_t length, const Bytes& tail)
{
    // fseek takes a long, which limits length to the signed 32-bit range, and head and tail must
    // fit within length.
    if (length < (int64_t)(head.size() + tail.size()) || length > 0x7FFFFFFF)
        return false;
    FILE* file = test_fopen(path, "wb");
    if (file == nullptr)
        return false;
    // The last byte is written even without a tail, so that the file has
    // its whole length.
    const Bytes end = tail.empty() ? Bytes(length > (int64_t)head.size() ? 1 : 0, 0) : tail;
    // Example: a 10-byte head, length 100 and no tail write one zero byte at offset 99, which
    // gives a file of 100 bytes.
    bool written = (head.empty() || fwrite(head.data(), 1, head.size(), file) == head.size()) &&
                   fseek(file, (long)(length - (int64_t)end.size()), SEEK_SET) == 0 &&
                   (end.empty() || fwrite(end.data(), 1, end.size(), file) == end.size());
    // fclose runs even after a failed write, so the file is always closed.
    return fclose(file) == 0 && written;
}
