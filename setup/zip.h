// ZIP archives, read as the cartridge check needs them: the end record, the
// central directory and the data of one member, stored or deflated.
//
// Picking (pick.cpp) opens an archive with zip_open, walks its directory with
// zip_next_record to list the members, and keeps the archive open in the
// candidate list, which closes it with zip_close when the list is released.
// Verification (verify.cpp) loads members through that open archive with
// zip_locate_data and a ZipMemberReader, a piece at a time, so that it can
// judge a member by its first bytes before it decodes the rest.
#pragma once
#include <stdint.h>
#include <stdio.h>

// An archive open for reading.
struct ZipArchive {
    FILE* file;     // opened "rb" by zip_open, closed by zip_close; null when none is open
    int64_t length; // the archive's length in bytes, as zip_open found it
};

// A central directory and where a walk over it stands. The directory is read
// a window at a time as the walk reaches it, never whole: a walk that ends
// early reads no further, and the memory held stays the window's whatever
// size the end record states.
struct ZipDirectory {
    FILE* file;               // the archive's (ZipArchive), not owned
    uint32_t offset;          // of the directory from the archive's start, as the end record states
    uint32_t size;            // bytes, as the end record states
    uint32_t records;         // records, as the end record counts them
    uint64_t next;            // offset of the next record to walk, from the directory's start
    uint32_t walked;          // records walked so far
    uint8_t* window;          // window_capacity + 1 bytes, owned; freed by zip_free_directory
    uint32_t window_capacity; // bytes: the directory's size, at most ZIP_WINDOW_MAX
    uint64_t window_start;    // directory offset of window[0]
    uint32_t window_length;   // directory bytes held in the window
};

// The most a directory window holds: a few hundred KB, and always at least
// the longest record (46 + 3 x 65,535 bytes).
enum { ZIP_WINDOW_MAX = 512 * 1024 };

// Where a member's data lies and how it is stored, as its central record
// states it. Sizes and offsets are 32-bit numbers in the archive; one of
// 2 GiB or more reads as negative here, and such a member is never read.
struct ZipEntry {
    int32_t local_header_offset; // of its local header, from the archive's start
    int32_t compressed_size;     // bytes stored
    int32_t size;                // bytes once decoded
    int32_t method;              // 16 bits: 0 stored, 8 deflated, others kept as they stand
};

// One record of the central directory.
struct ZipRecord {
    const uint8_t* name;  // the member's name inside the directory's bytes, not ended
    uint32_t name_length; // bytes
    ZipEntry entry;
};

// Opens the archive at path (a regular file only) and reads the first window
// of its central directory. 1 with the archive open in *zip and the directory
// in *dir, ready for its first record; 0 when the archive cannot be opened or
// read, or its directory does not lie inside it; -1 when it has no end record in its last
// 66,000 bytes. On 0 and -1 nothing is left open or held.
int zip_open(const char* path, ZipArchive* zip, ZipDirectory* dir);

// Closes the archive (nothing when none is open).
void zip_close(ZipArchive* zip);

// The next record of the directory: 1 with it in *record (its name valid
// until the next call), 0 once the walk has ended. The walk ends after as
// many records as the end record counts, when fewer than 46 bytes of the
// directory remain, at a record without the central signature, at a record
// that runs past the directory's end, and where the directory can no longer
// be read; what was walked before such a record stands.
int zip_next_record(ZipDirectory* dir, ZipRecord* record);

// Frees the directory's window.
void zip_free_directory(ZipDirectory* dir);

// The offset of a member's data in the archive, past its local header; -1
// when the member cannot be loaded: a negative size or offset, a method
// other than stored or deflated, a stored member said to decode to more
// bytes than it stores, no local header at the offset, or data that would
// run past the archive's end. Nothing is allocated.
int64_t zip_locate_data(ZipArchive* zip, const ZipEntry* entry);

// One member being read: stored bytes copied, deflated ones decoded, as
// far as the caller asks each time.
struct ZipMemberReader {
    FILE* file;          // the archive's, not owned
    ZipEntry entry;
    int64_t next_in;     // archive offset of the next stored or compressed byte to read
    uint32_t left_in;    // stored or compressed bytes not read yet
    uint32_t produced;   // bytes handed out so far
    uint32_t chunk;      // compressed bytes the next read asks for (grows)
    int ended;           // 1 once the deflate stream reached its end
    int failed;          // 1 after a read or decoding error
    uint64_t bytes_read; // stored or compressed bytes read from the archive so far
    void* inflater;      // zlib's stream and its input buffer; null for a stored member
};

// Starts reading a member whose data begins at data_start (zip_locate_data):
// 1 when it can be read, 0 when not (nothing is then held).
int zip_member_open(ZipArchive* zip, const ZipEntry* entry, int64_t data_start,
                    ZipMemberReader* reader);

// The member's next count bytes into out: how many were produced, fewer
// than count when the member's size is reached or its data cannot be read
// or decoded.
uint32_t zip_member_read(ZipMemberReader* reader, uint8_t* out, uint32_t count);

// After all of the member's size was read: 1 when the member is whole, that
// is stored, or a deflate stream that ends exactly at its size.
int zip_member_whole(ZipMemberReader* reader);

// Releases what the reader holds.
void zip_member_close(ZipMemberReader* reader);
