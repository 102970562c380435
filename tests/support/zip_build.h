// ZIP archives built in memory, for the cartridge-check tests and the zip
// fuzz target's seeds: stored and deflated members, comments, extra fields,
// damaged records and directories, records without members of their own,
// and the little-endian writers for what the builder does not make.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "ines_image.h" // Bytes

// One member of a test archive. The central record states the real sizes,
// method and offset unless an override (>= 0) says otherwise.
struct ZipMember {
    std::string name;
    Bytes content;                      // uncompressed bytes
    int method = 0;                     // 0 stored, 8 deflated, else stored bytes under this number
    int64_t central_size = -1;          // uncompressed size written to the central record
    int64_t central_compressed = -1;    // compressed size written to the central record
    int64_t central_offset = -1;        // local header offset written to the central record
    size_t drop_data = 0;               // bytes cut off the end of the (compressed) data
    uint16_t local_extra = 0;           // zero bytes of extra field in the local header
    uint16_t central_extra = 0;         // ... in the central record
    uint16_t central_comment = 0;       // bytes of file comment in the central record
    bool broken_signature = false;      // the central record's signature is damaged
    bool broken_local = false;          // the local header's signature is damaged
    bool central_only = false;          // only a central record (no local header or
                                        // data); its sizes, method and offset are
                                        // the overrides (0 where not given)
};

// Options of the end record.
struct ZipEnd {
    std::string comment;
    int64_t records = -1;               // record count written (-1: the real one)
    int64_t dir_size = -1;              // directory size written (-1: the real one)
    int64_t dir_offset = -1;            // directory offset written (-1: the real one)
};

// Raw DEFLATE (no wrapper) of data at the best compression.
Bytes zip_deflate_raw(const Bytes& data);

// Where zip_build put the central directory and how long it is.
struct ZipLayout {
    uint32_t dir_offset = 0;
    uint32_t dir_size = 0;
    std::vector<uint32_t> record_offsets;  // of each central record, from the directory's start
};

// A whole archive: local headers and data, central directory, end record.
Bytes zip_build(const std::vector<ZipMember>& members, const ZipEnd& end = ZipEnd(),
                ZipLayout* layout = nullptr);

// A member of name holding content, stored (method 0) or deflated (8).
ZipMember zip_member(const std::string& name, const Bytes& content, int method = 0);

// The members of an archive whose records all name one member: a.nes
// holding content (deflated) with its own record, then records - 1 records
// (b00001.nes, ...) that only name its local header, with its method and
// sizes.
std::vector<ZipMember> zip_records_for_one_member(const Bytes& content, int records);

// An end record alone: records counted, the directory's size and offset,
// no comment.
Bytes zip_end_record(uint32_t records, uint32_t dir_size, uint32_t dir_offset);

// A file of length bytes on disk: head at its start, tail at its end and
// nothing written between them (a hole where the system keeps sparse
// files), so that large archives and images cost little to make. false when
// it cannot be written. Lengths below 2 GiB.
bool zip_write_sparse(const std::string& path, const Bytes& head, int64_t length,
                      const Bytes& tail = Bytes());

// Little-endian numbers appended to out, and one written over out[at].
void zip_put16(Bytes& out, uint32_t v);
void zip_put32(Bytes& out, uint32_t v);
void zip_set32(Bytes& out, size_t at, uint32_t v);
