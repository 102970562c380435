// ZIP archive reading for the cartridge check: the end-of-central-directory
// record, the central directory's records and one member's data.
//
// Only the fields the check uses are read: from the end record the record
// count, the directory's size and its offset; from a central record the
// method, both sizes, the name and the local header's offset; from a local
// header only the lengths of its name and extra field, which place the data.
// Not modelled: zip64 records, the CRC-32 of a member (a damaged member that
// still decodes to its full size is judged by its bytes), general-purpose
// flags, encryption, data descriptors, times and versions. A member's sizes
// and method are those of its central record.
//
// Nothing read is trusted: every size and offset is an unsigned 32-bit
// number that is checked against the archive's length and the directory
// bytes actually read before anything is allocated, sought or copied.
//
// Nothing is read whole that a crafted archive could make large: the central
// directory is read a window at a time as the walk goes, and a member a
// piece at a time as the check asks for it.
//
// Driven by the cartridge check on the interface thread: pick.cpp lists the
// members, verify.cpp loads them (see zip.h).
#include "zip.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <zlib.h>

#include "platform.h"

enum {
    ZIP_TAIL_MAX = 66000,     // bytes searched for the end record: 22 + a 65,535-byte comment
    ZIP_END_RECORD_SIZE = 22, // fixed part of the end record
    ZIP_CENTRAL_SIZE = 46,    // fixed part of a central record
    ZIP_LOCAL_SIZE = 30,      // fixed part of a local header
    ZIP_INPUT_FIRST = 512,    // compressed bytes a member's first read asks for
    ZIP_INPUT_MAX = 64 * 1024 // ... and the most one read asks for
};

static const uint32_t ZIP_END_SIGNATURE = 0x06054B50u;     // "PK\5\6"
static const uint32_t ZIP_CENTRAL_SIGNATURE = 0x02014B50u; // "PK\1\2"
static const uint32_t ZIP_LOCAL_SIGNATURE = 0x04034B50u;   // "PK\3\4"

// Every number in the format is little-endian.
static uint32_t zip_le16(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
}

static uint32_t zip_le32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// ---- the archive and its directory ----

// Reads the directory from offset at into the window, as much as the window
// holds or the directory has left: 0 on a short read.
static int zip_fill_window(ZipDirectory* dir, uint64_t at)
{
    uint64_t left = dir->size - at;
    uint32_t length = left < dir->window_capacity ? (uint32_t)left : dir->window_capacity;
    dir->window_start = at;
    dir->window_length = 0;
    if (length == 0)
        return 1;
    if (fseek(dir->file, (long)(dir->offset + at), SEEK_SET) != 0 ||
        fread(dir->window, 1, length, dir->file) != length)
        return 0;
    dir->window_length = length;
    return 1;
}

// The count directory bytes from offset at, read into the window when they
// are not there yet; null when they cannot be read.
static const uint8_t* zip_directory_bytes(ZipDirectory* dir, uint64_t at, uint32_t count)
{
    if (at < dir->window_start || at + count > dir->window_start + dir->window_length) {
        if (count > dir->window_capacity || !zip_fill_window(dir, at) || count > dir->window_length)
            return nullptr;
    }
    return dir->window + (at - dir->window_start);
}

int zip_open(const char* path, ZipArchive* zip, ZipDirectory* dir)
{
    memset(zip, 0, sizeof *zip);
    memset(dir, 0, sizeof *dir);
    int64_t file_length = 0;
    FILE* file = platform_open_regular(path, &file_length);
    if (file == nullptr)
        return 0;
    if (file_length > LONG_MAX) {
        fclose(file);
        return 0;
    }
    long end = (long)file_length;

    // The end record sits in the last 22 + 65,535 (comment) bytes.
    long tail_size = end < (long)ZIP_TAIL_MAX ? end : (long)ZIP_TAIL_MAX;
    uint8_t* tail = (uint8_t*)malloc((size_t)tail_size + 1);
    if (tail == nullptr || fseek(file, end - tail_size, SEEK_SET) != 0 ||
        fread(tail, 1, (size_t)tail_size, file) != (size_t)tail_size) {
        free(tail);
        fclose(file);
        return 0;
    }
    // The one nearest the end counts (a comment may hold the signature too);
    // a tail shorter than the record holds none.
    long found = -1;
    for (long at = tail_size - ZIP_END_RECORD_SIZE; at >= 0; at--) {
        if (zip_le32(tail + at) == ZIP_END_SIGNATURE) {
            found = at;
            break;
        }
    }
    if (found < 0) {
        free(tail);
        fclose(file);
        return -1;
    }
    uint32_t records = zip_le16(tail + found + 10);
    uint32_t dir_size = zip_le32(tail + found + 12);
    uint32_t dir_offset = zip_le32(tail + found + 16);
    free(tail);

    // A directory that does not lie inside the archive cannot be read in
    // full: refused before anything is allocated or sought.
    if ((uint64_t)dir_offset + dir_size > (uint64_t)end) {
        fclose(file);
        return 0;
    }
    // The window: the whole directory when it is small, else ZIP_WINDOW_MAX
    // bytes that move along as the walk goes.
    uint32_t capacity = dir_size < (uint32_t)ZIP_WINDOW_MAX ? dir_size : (uint32_t)ZIP_WINDOW_MAX;
    dir->window = (uint8_t*)malloc((size_t)capacity + 1);
    dir->window_capacity = capacity;
    dir->file = file;
    dir->offset = dir_offset;
    dir->size = dir_size;
    dir->records = records;
    if (dir->window == nullptr || !zip_fill_window(dir, 0)) {
        zip_free_directory(dir);
        fclose(file);
        return 0;
    }
    zip->file = file;
    zip->length = file_length;
    return 1;
}

void zip_close(ZipArchive* zip)
{
    if (zip->file != nullptr)
        fclose(zip->file);
    memset(zip, 0, sizeof *zip);
}

int zip_next_record(ZipDirectory* dir, ZipRecord* record)
{
    // Every record counted, or not even a fixed part left.
    if (dir->walked == dir->records || dir->next + (ZIP_CENTRAL_SIZE - 1) >= dir->size)
        return 0;
    const uint8_t* at = zip_directory_bytes(dir, dir->next, ZIP_CENTRAL_SIZE);
    if (at == nullptr || zip_le32(at) != ZIP_CENTRAL_SIGNATURE)
        return 0;
    uint32_t name_length = zip_le16(at + 28);
    uint32_t extra_length = zip_le16(at + 30);
    uint32_t comment_length = zip_le16(at + 32);
    uint64_t record_size = (uint64_t)ZIP_CENTRAL_SIZE + name_length + extra_length + comment_length;
    if (dir->next + record_size > dir->size)
        return 0; // runs past the directory: damaged, nothing more is trusted
    // The whole record in the window (the window may move).
    at = zip_directory_bytes(dir, dir->next, (uint32_t)record_size);
    if (at == nullptr)
        return 0;

    record->name = at + ZIP_CENTRAL_SIZE;
    record->name_length = name_length;
    record->entry.method = (int32_t)zip_le16(at + 10);
    record->entry.compressed_size = (int32_t)zip_le32(at + 20);
    record->entry.size = (int32_t)zip_le32(at + 24);
    record->entry.local_header_offset = (int32_t)zip_le32(at + 42);
    dir->walked++;
    dir->next += record_size;
    return 1;
}

void zip_free_directory(ZipDirectory* dir)
{
    free(dir->window);
    memset(dir, 0, sizeof *dir);
}

// ---- members ----

// Whether a member can be loaded as its central record describes it: sizes
// and offset below 2 GiB, stored or deflated, and a stored member never
// yields more than the bytes stored.
static int zip_entry_loadable(const ZipEntry* entry)
{
    if (entry->local_header_offset < 0 || entry->compressed_size < 0 || entry->size < 0)
        return 0;
    if (entry->method != 0 && entry->method != 8)
        return 0;
    return entry->method != 0 || entry->size <= entry->compressed_size;
}

int64_t zip_locate_data(ZipArchive* zip, const ZipEntry* entry)
{
    FILE* file = zip->file;
    if (file == nullptr || !zip_entry_loadable(entry))
        return -1;

    uint8_t local[ZIP_LOCAL_SIZE];
    if (fseek(file, (long)entry->local_header_offset, SEEK_SET) != 0 ||
        fread(local, 1, sizeof local, file) != sizeof local ||
        zip_le32(local) != ZIP_LOCAL_SIGNATURE)
        return -1;
    int64_t data_start = (int64_t)entry->local_header_offset + ZIP_LOCAL_SIZE +
                         zip_le16(local + 26) + zip_le16(local + 28);
    // Data that would run past the archive's end cannot be read in full:
    // refused before anything is allocated.
    if (data_start + entry->compressed_size > zip->length)
        return -1;
    return data_start;
}

// A deflated member's decoder and the compressed bytes it is fed from.
struct ZipInflater {
    z_stream stream;
    uint8_t input[ZIP_INPUT_MAX];
};

int zip_member_open(ZipArchive* zip, const ZipEntry* entry, int64_t data_start,
                    ZipMemberReader* reader)
{
    memset(reader, 0, sizeof *reader);
    if (zip->file == nullptr || !zip_entry_loadable(entry) || data_start < 0)
        return 0;
    reader->file = zip->file;
    reader->entry = *entry;
    reader->next_in = data_start;
    reader->left_in = (uint32_t)entry->compressed_size;
    reader->chunk = ZIP_INPUT_FIRST;
    if (entry->method == 0)
        return 1;
    // Raw DEFLATE: no zlib or gzip wrapper.
    ZipInflater* inflater = (ZipInflater*)calloc(1, sizeof(ZipInflater));
    if (inflater == nullptr)
        return 0;
    if (inflateInit2(&inflater->stream, -15) != Z_OK) {
        free(inflater);
        return 0;
    }
    reader->inflater = inflater;
    return 1;
}

// Reads the next compressed bytes into the inflater's input: 0 when none
// are left or they cannot be read. A member is often judged by its first
// bytes alone, so the first read is small and later ones grow.
static int zip_member_feed(ZipMemberReader* reader, ZipInflater* inflater)
{
    uint32_t length = reader->left_in < reader->chunk ? reader->left_in : reader->chunk;
    if (length == 0 || fseek(reader->file, (long)reader->next_in, SEEK_SET) != 0 ||
        fread(inflater->input, 1, length, reader->file) != length)
        return 0;
    reader->next_in += length;
    reader->left_in -= length;
    reader->bytes_read += length;
    if (reader->chunk < ZIP_INPUT_MAX)
        reader->chunk *= 2;
    inflater->stream.next_in = inflater->input;
    inflater->stream.avail_in = length;
    return 1;
}

// Decodes into out until count bytes came, the stream ended or it failed:
// the bytes produced.
static uint32_t zip_member_inflate(ZipMemberReader* reader, uint8_t* out, uint32_t count)
{
    ZipInflater* inflater = (ZipInflater*)reader->inflater;
    z_stream* stream = &inflater->stream;
    stream->next_out = out;
    stream->avail_out = count;
    while (stream->avail_out > 0 && !reader->ended && !reader->failed) {
        if (stream->avail_in == 0 && !zip_member_feed(reader, inflater)) {
            reader->failed = 1; // the data ends before the stream does
            break;
        }
        int result = inflate(stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            reader->ended = 1;
        else if (result != Z_OK)
            reader->failed = 1;
    }
    return count - stream->avail_out;
}

uint32_t zip_member_read(ZipMemberReader* reader, uint8_t* out, uint32_t count)
{
    if (reader->file == nullptr || reader->failed)
        return 0;
    uint32_t left = (uint32_t)reader->entry.size - reader->produced;
    if (count > left)
        count = left;
    uint32_t produced = 0;
    if (reader->inflater != nullptr) {
        produced = zip_member_inflate(reader, out, count);
    } else if (count > 0) {
        // Stored: the image is the first size bytes of the data.
        if (fseek(reader->file, (long)reader->next_in, SEEK_SET) != 0)
            reader->failed = 1;
        else
            produced = (uint32_t)fread(out, 1, count, reader->file);
        if (produced < count)
            reader->failed = 1;
        reader->next_in += produced;
        reader->left_in -= produced;
        reader->bytes_read += produced;
    }
    reader->produced += produced;
    return produced;
}

int zip_member_whole(ZipMemberReader* reader)
{
    if (reader->file == nullptr || reader->failed ||
        reader->produced != (uint32_t)reader->entry.size)
        return 0;
    if (reader->inflater == nullptr)
        return 1;
    // The stream must end here: one byte more, or no end within the data,
    // and the member is not loaded.
    uint8_t beyond;
    return zip_member_inflate(reader, &beyond, 1) == 0 && reader->ended;
}

void zip_member_close(ZipMemberReader* reader)
{
    if (reader->inflater != nullptr) {
        ZipInflater* inflater = (ZipInflater*)reader->inflater;
        inflateEnd(&inflater->stream);
        free(inflater);
    }
    memset(reader, 0, sizeof *reader);
}
