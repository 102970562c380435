// Cartridge verification: the setup program's one check of a picked path.
//
// rom_verify gathers the candidates (pick.cpp), loads every one whose name
// ends in ".nes" and that is at most 8 MiB, judges it with the iNES header
// arithmetic and the CRC-32 of the PRG and CHR bytes, keeps the best, and
// leaves in rom_verdict the verdict, its text lines and the chosen image's
// bytes (which the install worker writes as the installed cartridge image).
// The CRC-32 is zlib's, the same value as the core's cart_crc32 at the
// speed of the reads: an image that must be judged whole costs little more
// than reading it.
//
// Score of a usable image: 3 when it is mapper 4 with 256 KB PRG and 128 KB
// CHR and its CRC is the supported revision's, 2 for that shape with another
// CRC, else 1. The shape is required for 3 too: a CRC-32 is easily forced,
// and an image of another shape could never run as the game. An equal score
// keeps the earlier candidate.
//
// Loading trusts no size: a member or file whose size is negative (2 GiB or
// more in the file), whose data lies past the end of the archive, or whose
// length on disk differs from the listed size is counted as tried and
// skipped, and a stored member is never copied from beyond the bytes read.
// So is one whose bytes stop short of what its header needs once reading
// has begun (a file that shrank, a failed read, member data that ends
// early): a candidate is judged only by bytes that were read.
//
// The check runs on the interface thread, so it does only the work that
// can change the verdict, and it grows with what was picked, never beyond:
// - It stops at the first candidate that scores 3: an equal score keeps the
//   earlier candidate, so nothing after it can change the verdict.
// - A candidate is judged by its 16-byte header first (a deflated member
//   decodes only its first bytes). The header and the listed size tell the
//   best score it could reach (3 or 2 only in the supported shape, else 1,
//   or none when not usable); one that cannot beat the best kept so far is
//   passed over unread (still tried). One that can is read up to the end
//   of its PRG and CHR for the CRC, and the rest only when it would be
//   kept. So a collection costs about a header per image, whatever its
//   size.
// - What a crafted input can multiply is bounded: a record that would read
//   exactly what an earlier one read (same local header, method and sizes)
//   and a file already read through another link are passed over, since
//   they cannot beat what they gave before; and the bytes an archive's
//   members read and decode are bounded by ROM_DECODE_ALLOWANCE plus
//   ROM_DECODE_FACTOR times the archive's length, which no honest archive
//   comes near. When that bound stops the check before the game was found,
//   the verdict says so and asks for the image itself, since a later
//   candidate might have been it.
// Only regular files are opened.
#include "verify.h"

#include <stdlib.h>
#include <string.h>

#include <zlib.h>

#include "ascii.h"
#include "core.h"
#include "pick.h"
#include "platform.h"
#include "zip.h"

RomVerdict rom_verdict;
const uint32_t expected_cart_crc = QLBK_EXPECTED_CART_CRC;
void (*rom_header_read_hook)(const RomCandidate* entry);

enum {
    ROM_SIZE_LIMIT = 8388608,       // 8 MiB: larger candidates are not read
    ROM_HEADER_SIZE = 16,           // the iNES header, all a candidate is judged by first
    SUPPORTED_PRG_SIZE = 16 * 16384,
    SUPPORTED_CHR_SIZE = 16 * 8192
};

// Bytes an archive's members may read and decode in one check: a fixed
// allowance plus a multiple of the archive's length. An honest archive reads
// each member once and decodes whole only the few that could be kept.
static const int64_t ROM_DECODE_ALLOWANCE = (int64_t)64 << 20;
static const int64_t ROM_DECODE_FACTOR = 8;

// What one check may still read and decode from an archive. A read that
// would pass it is not made, and the check stops there.
struct RomLoadBudget {
    int64_t left;  // bytes
    int stopped;   // 1 once a read did not fit
};

// What the check keeps of the best candidate so far.
struct RomBest {
    int32_t score;       // -1 while nothing is kept
    uint8_t* image;      // owned until handed to rom_verdict
    int32_t index;       // into candidate_list.entries
    uint32_t crc;
    int32_t mapper;
    int32_t prg_size;
    int32_t chr_size;
};

uint32_t rom_crc32(const uint8_t* data, int32_t length)
{
    // One call takes any int32 length.
    static_assert(sizeof(uInt) >= sizeof(int32_t), "zlib's length holds an int32");
    if (length <= 0)
        return 0;
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), data, (uInt)length);
}

static const char* base_name(const char* name)
{
    const char* base = name;
    for (const char* p = name; *p != '\0'; p++)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

// value in decimal with "," between groups of three digits; out holds 32.
static void rom_group_digits(long value, char out[32])
{
    char plain[32];
    snprintf(plain, sizeof plain, "%ld", value);
    int digits = 0;
    for (const char* p = plain; *p != '\0'; p++)
        if (*p >= '0' && *p <= '9')
            digits++;
    int o = 0;
    for (const char* p = plain; *p != '\0' && o < 31; p++) {
        out[o++] = *p;
        if (*p >= '0' && *p <= '9') {
            digits--;
            if (digits > 0 && digits % 3 == 0 && o < 31)
                out[o++] = ',';
        }
    }
    out[o] = '\0';
}

static void rom_release_all()
{
    free(rom_verdict.image);
    memset(&rom_verdict, 0, sizeof rom_verdict);
    rom_free_candidates();
}

// A text line, cut to the 199 bytes a line holds.
static void rom_copy_line(char line[200], const char* text)
{
    size_t length = strlen(text);
    if (length > 199)
        length = 199;
    memcpy(line, text, length);
    line[length] = '\0';
}

static void rom_set_lines(int32_t verdict, const char* line0, const char* line1)
{
    rom_verdict.verdict = verdict;
    snprintf(rom_verdict.lines[0], sizeof rom_verdict.lines[0], "%s", line0);
    snprintf(rom_verdict.lines[1], sizeof rom_verdict.lines[1], "%s", line1);
}

// One candidate being read, a piece at a time: a disk file or an archive
// member read through the archive that the candidate list holds open.
struct RomSource {
    FILE* file;             // a disk candidate's, owned; null for a member
    ZipMemberReader member; // an archive member's
};

// Opens the candidate for reading: 0 when it cannot be read. A disk file
// is read only while its length is still the listed size, so that the
// header test and the install never reach past the bytes read.
static int rom_source_open(const RomCandidate* entry, RomSource* source)
{
    memset(source, 0, sizeof *source);
    if (candidate_list.is_zip) {
        ZipEntry member = {entry->local_header_offset, entry->compressed_size, entry->size,
                           entry->method};
        int64_t data_start = zip_locate_data(&candidate_list.zip, &member);
        return data_start >= 0 &&
               zip_member_open(&candidate_list.zip, &member, data_start, &source->member);
    }
    if (entry->path == nullptr)
        return 0;
    int64_t length = -1;
    source->file = platform_open_regular(entry->path, &length);
    if (source->file != nullptr && length != (int64_t)entry->size) {
        fclose(source->file);
        source->file = nullptr;
    }
    return source->file != nullptr;
}

// The candidate's next count bytes into out: 1 when all of them came. An
// archive member's reads are taken from the budget; one that would pass it
// stops the check.
static int rom_source_read(RomSource* source, uint8_t* out, int32_t count, RomLoadBudget* budget)
{
    if (count <= 0)
        return 1;
    if (source->file != nullptr)
        return fread(out, 1, (size_t)count, source->file) == (size_t)count;
    if (budget->left < count) {
        budget->stopped = 1;
        return 0;
    }
    uint64_t read_before = source->member.bytes_read;
    uint32_t produced = zip_member_read(&source->member, out, (uint32_t)count);
    budget->left -= (int64_t)produced + (int64_t)(source->member.bytes_read - read_before);
    return produced == (uint32_t)count;
}

// After the candidate's whole size was read: 1 when it loaded as a whole.
static int rom_source_whole(RomSource* source)
{
    return source->file != nullptr || zip_member_whole(&source->member);
}

static void rom_source_close(RomSource* source)
{
    if (source->file != nullptr)
        fclose(source->file);
    zip_member_close(&source->member);
}

// Whether a disk candidate is a file that this check read before (through
// another link or listing); remembers it otherwise. Its bytes gave a score
// no higher than the best kept since, so reading them again cannot change
// the verdict.
static int rom_read_before(const RomCandidate* entry, PickIdTable* files_read)
{
    PlatformFileId id;
    if (entry->path == nullptr || !platform_file_id(entry->path, &id))
        return 0;
    if (pick_id_find(files_read, &id) != nullptr)
        return 1;
    pick_id_add(files_read, &id, 0);
    return 0;
}

// Judges one tried candidate: reads what can change the verdict and keeps
// it in best when it scores higher. A candidate that cannot be loaded, is
// not usable or cannot beat best is passed over.
static void rom_judge(const RomCandidate* entry, int32_t index, RomBest* best,
                      RomLoadBudget* budget, PickIdTable* files_read)
{
    // A size of 2 GiB or more reads as negative: never allocated. Fewer
    // bytes than a header are never usable.
    if (entry->size < ROM_HEADER_SIZE)
        return;
    RomSource source;
    if (!rom_source_open(entry, &source))
        return;
    uint8_t header[ROM_HEADER_SIZE];
    InesInfo info;
    // Usable or not, and the shape, follow from the header and the size.
    if (!rom_source_read(&source, header, ROM_HEADER_SIZE, budget) ||
        !cart_parse_header(header, entry->size, &info)) {
        rom_source_close(&source);
        return;
    }
    int supported_shape = info.mapper == 4 && info.prg_size == SUPPORTED_PRG_SIZE &&
                          info.chr_size == SUPPORTED_CHR_SIZE;
    if ((supported_shape ? 3 : 1) <= best->score ||
        (!candidate_list.is_zip && rom_read_before(entry, files_read))) {
        rom_source_close(&source);
        return;
    }
    uint8_t* image = (uint8_t*)malloc((size_t)entry->size + 1);
    if (image == nullptr) {
        rom_source_close(&source);
        return;
    }
    memcpy(image, header, ROM_HEADER_SIZE);
    // The PRG and CHR first, for the CRC; the rest only for a keeper. A
    // candidate whose bytes cannot all be read (the file shrank, a read
    // failed, a member's data ends early) is not loaded, whatever its
    // header said.
    if (rom_header_read_hook != nullptr)
        rom_header_read_hook(entry);
    int32_t data_size = info.prg_size + info.chr_size;
    int32_t data_end = info.data_offset + data_size;
    if (!rom_source_read(&source, image + ROM_HEADER_SIZE, data_end - ROM_HEADER_SIZE, budget)) {
        free(image);
        rom_source_close(&source);
        return;
    }
    uint32_t crc = 0;
    if (data_size != 0)
        crc = rom_crc32(image + info.data_offset, data_size);
    int score = 1;
    if (supported_shape)
        score = crc == expected_cart_crc ? 3 : 2;
    if (score <= best->score ||
        !rom_source_read(&source, image + data_end, entry->size - data_end, budget) ||
        !rom_source_whole(&source)) {
        free(image);
        rom_source_close(&source);
        return;
    }
    rom_source_close(&source);
    free(best->image);
    best->score = score;
    best->image = image;
    best->index = index;
    best->crc = crc;
    best->mapper = info.mapper;
    best->prg_size = info.prg_size;
    best->chr_size = info.chr_size;
}

// Whether a candidate passes the name and size tests, and so is tried.
static int rom_is_tried(const RomCandidate* entry)
{
    return ascii_ends_with_nocase(entry->name, ".nes") && entry->size <= ROM_SIZE_LIMIT;
}

// What a member's read depends on: its local header, method and sizes.
static uint32_t rom_member_key(const RomCandidate* entry, int part)
{
    switch (part) {
    case 0: return (uint32_t)entry->local_header_offset;
    case 1: return (uint32_t)entry->method;
    case 2: return (uint32_t)entry->compressed_size;
    default: return (uint32_t)entry->size;
    }
}

enum { ROM_MEMBER_KEY_PARTS = 4 };

// Orders candidate indexes by what their reads depend on, then by index.
static int rom_compare_members(const void* a, const void* b)
{
    int32_t x = *(const int32_t*)a, y = *(const int32_t*)b;
    for (int part = 0; part < ROM_MEMBER_KEY_PARTS; part++) {
        uint32_t kx = rom_member_key(&candidate_list.entries[x], part);
        uint32_t ky = rom_member_key(&candidate_list.entries[y], part);
        if (kx != ky)
            return kx < ky ? -1 : 1;
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

static int rom_same_member(const RomCandidate* a, const RomCandidate* b)
{
    for (int part = 0; part < ROM_MEMBER_KEY_PARTS; part++)
        if (rom_member_key(a, part) != rom_member_key(b, part))
            return 0;
    return 1;
}

// For an archive, marks in repeat (one flag per candidate) every tried
// member that would read exactly what an earlier tried member read: the
// same local header, method and sizes. Its bytes were judged already and
// would be judged the same. A record that shares only the local header is
// read on its own (an earlier one may have failed where it loads). Null
// when there is nothing to mark or no memory (then nothing is skipped; the
// budget still bounds the check).
static uint8_t* rom_mark_repeated_members()
{
    int32_t count = candidate_list.count;
    if (!candidate_list.is_zip || count < 2)
        return nullptr;
    uint8_t* repeat = (uint8_t*)calloc((size_t)count, 1);
    int32_t* order = (int32_t*)malloc((size_t)count * sizeof *order);
    if (repeat == nullptr || order == nullptr) {
        free(repeat);
        free(order);
        return nullptr;
    }
    int32_t tried = 0;
    for (int32_t i = 0; i < count; i++)
        if (rom_is_tried(&candidate_list.entries[i]))
            order[tried++] = i;
    // In list order within one member: the first stays.
    qsort(order, (size_t)tried, sizeof *order, rom_compare_members);
    for (int32_t k = 1; k < tried; k++)
        if (rom_same_member(&candidate_list.entries[order[k]], &candidate_list.entries[order[k - 1]]))
            repeat[order[k]] = 1;
    free(order);
    return repeat;
}

void rom_verify(const char* path)
{
    rom_release_all();

    int collected = rom_collect_candidates(path);
    if (collected == 0) {
        rom_set_lines(VerdictRejected, "Couldn't open that",
                      "Check the file still exists and isn't in use.");
        return;
    }
    if (collected == -1) {
        rom_set_lines(VerdictRejected, "That .zip is incomplete or damaged",
                      "It may still be downloading. Let the download finish and try again.");
        return;
    }
    if (candidate_list.count == 0) {
        rom_set_lines(VerdictRejected, "No NES ROM found",
                      "Pick a .nes file, or a .zip with the .nes inside.");
        return;
    }

    RomBest best;
    memset(&best, 0, sizeof best);
    best.score = -1;
    int sibling = 0;
    int32_t tried = 0;
    uint8_t* repeated = rom_mark_repeated_members();
    RomLoadBudget budget = {INT64_MAX, 0};
    if (candidate_list.is_zip)
        budget.left = ROM_DECODE_ALLOWANCE + ROM_DECODE_FACTOR * candidate_list.zip.length;
    PickIdTable files_read;
    memset(&files_read, 0, sizeof files_read);
    for (int32_t i = 0; i < candidate_list.count; i++) {
        const RomCandidate* entry = &candidate_list.entries[i];
        if (ascii_equal_nocase(base_name(entry->name), "GRN.EXE"))
            sibling = 1;
        if (!rom_is_tried(entry))
            continue;
        tried++;
        if (repeated != nullptr && repeated[i])
            continue;
        rom_judge(entry, i, &best, &budget, &files_read);
        // Nothing after a 3 can change the verdict; nothing after the
        // budget is read.
        if (best.score == 3 || budget.stopped)
            break;
    }
    free(repeated);
    pick_id_free(&files_read);

    if (budget.stopped && best.score < 3) {
        // A candidate not read might have been the game.
        free(best.image);
        rom_set_lines(VerdictRejected, "Couldn't check all of that", "Pick the game's .nes file itself.");
        return;
    }

    if (best.score < 0) {
        const char* why = "Pick a .nes file, or a .zip with the .nes inside.";
        if (sibling)
            why = "This is Grendor for DOS. Use the Grendor setup instead.";
        else if (tried > 0)
            why = "The .nes file couldn't be read (damaged or not a real ROM).";
        rom_set_lines(VerdictRejected, "No NES ROM found", why);
        return;
    }

    const RomCandidate* chosen = &candidate_list.entries[best.index];
    rom_verdict.image = best.image;
    rom_verdict.image_size = chosen->size;
    char (*lines)[200] = rom_verdict.lines;
    rom_copy_line(lines[1], base_name(chosen->name));
    if (best.score == 3) {
        char size_text[32];
        rom_group_digits((long)chosen->size, size_text);
        rom_verdict.verdict = VerdictVerified;
        snprintf(lines[0], sizeof lines[0], "Quillbrook  -  NES  -  USA  -  Rev 1");
        snprintf(lines[2], sizeof lines[2],
                 "%s bytes  -  mapper 4 (MMC3)  -  256 KB PRG + 128 KB CHR", size_text);
        snprintf(lines[3], sizeof lines[3], "CRC-32 %08X  -  exact match", (unsigned)best.crc);
        snprintf(lines[4], sizeof lines[4], "Ready to install the native PC edition.");
    } else if (best.score == 2) {
        rom_verdict.verdict = VerdictRecognised;
        snprintf(lines[0], sizeof lines[0], "Quillbrook  -  other revision or region");
        snprintf(lines[2], sizeof lines[2],
                 "CRC-32 %08X (the recompiled code was built from %08X, USA Rev 1)",
                 (unsigned)best.crc, (unsigned)expected_cart_crc);
        snprintf(lines[3], sizeof lines[3],
                 "This build runs the game through its built-in 6502 interpreter, so other");
        snprintf(lines[4], sizeof lines[4], "revisions play exactly the same way.");
    } else {
        rom_verdict.verdict = VerdictRejected;
        snprintf(lines[0], sizeof lines[0], "This isn't Quillbrook");
        snprintf(lines[2], sizeof lines[2], "NES ROM, mapper %d, %ld KB PRG + %ld KB CHR, CRC-32 %08X",
                 (int)best.mapper, (long)best.prg_size / 1024, (long)best.chr_size / 1024,
                 (unsigned)best.crc);
        snprintf(lines[3], sizeof lines[3], "QLBK is mapper 4 with 256 KB PRG and 128 KB CHR.");
        free(rom_verdict.image);
        rom_verdict.image = nullptr;
    }
}
