// Cartridge picking: turns the one path the player picked into
// candidate_list, the ordered list of files that might be the cartridge
// image. A folder is listed recursively (depth first, down to five levels
// below it), a path ending in ".zip" is read as a ZIP archive through its
// central directory (zip.cpp), and anything else is one single file.
//
// Nothing here reads a candidate's contents: verify.cpp loads and judges
// them. The list owns what it holds: the candidates' paths, the entries and,
// for an archive, the open archive (candidate_list.zip), through which
// verify.cpp reads the members. rom_free_candidates releases all of it, and
// so does every rebuild of the list before it starts.
//
// The check runs on the interface thread, so nothing here may take long or
// wait: the folder listing lists each folder at most once per depth (by its
// identity on the system, so a link back to a folder listed at that depth or
// above, itself included, is not followed again), counts the folders it
// enters against its limit together with the files it lists, and only
// regular files are opened, never a pipe or a device. The central directory
// of an archive is read as its walk goes (zip.cpp), never whole.
#include "pick.h"

#include <stdlib.h>
#include <string.h>

#include "ascii.h"
#include "platform.h"
#include "zip.h"

CandidateList candidate_list;

// How far the current listing has gone: the shallowest depth at which each
// folder was listed (by its identity), and how many folders were entered.
struct ScanState {
    PickIdTable listed; // folder identity -> shallowest depth listed
    int32_t folders;    // folders entered, with or without an identity
};

static ScanState scan_state;

static void scan_reset()
{
    pick_id_free(&scan_state.listed);
    memset(&scan_state, 0, sizeof scan_state);
}

void rom_free_candidates()
{
    for (int32_t i = 0; i < candidate_list.count; i++)
        free(candidate_list.entries[i].path);
    free(candidate_list.entries);
    zip_close(&candidate_list.zip);
    memset(&candidate_list, 0, sizeof candidate_list);
    scan_reset();
}

enum {
    CANDIDATE_NAME_MAX = 258,         // longest name listed (relative or member name)
    SCAN_DEPTH_LIMIT = 6,             // folders this deep are not entered
    SCAN_COUNT_LIMIT = 20000,         // no new folder once the list is longer
    CANDIDATE_FIRST_CAPACITY = 256
};

// A heap copy of text; null when memory runs out.
static char* pick_copy_text(const char* text)
{
    size_t length = strlen(text) + 1;
    char* copy = (char*)malloc(length);
    if (copy != nullptr)
        memcpy(copy, text, length);
    return copy;
}

// Copies at most limit bytes of src into dst (which holds limit + 1) and
// ends it.
static void pick_copy_cut(char* dst, const char* src, size_t limit)
{
    size_t length = strlen(src);
    if (length > limit)
        length = limit;
    memcpy(dst, src, length);
    dst[length] = '\0';
}

// out (size bytes) = folder + separator + name, cut to size - 1 bytes.
static void pick_join(char* out, size_t size, const char* folder, const char* name)
{
    size_t used = 0;
    const char* parts[3] = {folder, PLATFORM_SEP, name};
    for (int i = 0; i < 3; i++)
        for (const char* p = parts[i]; *p != '\0' && used + 1 < size; p++)
            out[used++] = *p;
    out[used] = '\0';
}

static void pick_replace_char(char* text, char from, char to)
{
    for (; *text != '\0'; text++)
        if (*text == from)
            *text = to;
}

static uint32_t pick_id_slot(const PlatformFileId* id, uint32_t capacity)
{
    uint64_t h = id->volume * 0x9E3779B97F4A7C15ull ^ id->index;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return (uint32_t)h & (capacity - 1);
}

int32_t* pick_id_find(PickIdTable* table, const PlatformFileId* id)
{
    if (table->capacity == 0)
        return nullptr;
    for (uint32_t i = pick_id_slot(id, table->capacity);; i = (i + 1) & (table->capacity - 1)) {
        if (!table->used[i])
            return nullptr;
        if (table->ids[i].volume == id->volume && table->ids[i].index == id->index)
            return &table->values[i];
    }
}

// Places an identity that is not in the table yet in a free slot.
static void pick_id_place(PickIdTable* table, const PlatformFileId* id, int32_t value)
{
    uint32_t i = pick_id_slot(id, table->capacity);
    while (table->used[i])
        i = (i + 1) & (table->capacity - 1);
    table->used[i] = 1;
    table->ids[i] = *id;
    table->values[i] = value;
    table->stored++;
}

int pick_id_add(PickIdTable* table, const PlatformFileId* id, int32_t value)
{
    if ((table->stored + 1) * 2 > table->capacity) {
        PickIdTable grown;
        memset(&grown, 0, sizeof grown);
        grown.capacity = table->capacity ? table->capacity * 2 : 64;
        grown.ids = (PlatformFileId*)calloc(grown.capacity, sizeof *grown.ids);
        grown.values = (int32_t*)calloc(grown.capacity, sizeof *grown.values);
        grown.used = (uint8_t*)calloc(grown.capacity, 1);
        if (grown.ids == nullptr || grown.values == nullptr || grown.used == nullptr) {
            pick_id_free(&grown);
            return 0;
        }
        for (uint32_t i = 0; i < table->capacity; i++)
            if (table->used[i])
                pick_id_place(&grown, &table->ids[i], table->values[i]);
        pick_id_free(table);
        *table = grown;
    }
    pick_id_place(table, id, value);
    return 1;
}

void pick_id_free(PickIdTable* table)
{
    free(table->ids);
    free(table->values);
    free(table->used);
    memset(table, 0, sizeof *table);
}

RomCandidate* rom_add_candidate()
{
    CandidateList* list = &candidate_list;
    if (list->count == list->capacity) {
        int32_t capacity = list->count == 0 ? CANDIDATE_FIRST_CAPACITY : list->count * 2;
        RomCandidate* grown =
            (RomCandidate*)realloc(list->entries, (size_t)capacity * sizeof(RomCandidate));
        if (grown == nullptr)
            return nullptr; // the list stays as it was
        list->entries = grown;
        list->capacity = capacity;
    }
    RomCandidate* entry = &list->entries[list->count];
    memset(entry, 0, sizeof *entry);
    list->count++;
    return entry;
}

void rom_scan_folder(const char* root, const char* relative, int depth)
{
    // The limit counts the folders entered as well as the files listed.
    if (depth >= SCAN_DEPTH_LIMIT ||
        (int64_t)candidate_list.count + scan_state.folders > SCAN_COUNT_LIMIT)
        return;

    char folder[1024];
    if (relative[0] == '\0')
        snprintf(folder, sizeof folder, "%s", root);
    else
        snprintf(folder, sizeof folder, "%s" PLATFORM_SEP "%s", root, relative);

    // A folder already listed at this depth or a shallower one has listed
    // all that this listing could: each folder is listed at most once per
    // depth, however many links lead to it, and a folder first reached deep
    // through a link is listed again where it is reached higher up, so its
    // subfolders are not lost to the depth limit.
    PlatformFileId id;
    if (platform_file_id(folder, &id)) {
        int32_t* listed_depth = pick_id_find(&scan_state.listed, &id);
        if (listed_depth != nullptr) {
            if (*listed_depth <= depth)
                return;
            *listed_depth = depth;
        } else {
            pick_id_add(&scan_state.listed, &id, depth);
        }
    }
    scan_state.folders++;

    PlatformDir dir;
    if (!platform_dir_first(folder, &dir))
        return;
    do {
        if (strcmp(dir.name, ".") == 0 || strcmp(dir.name, "..") == 0)
            continue;
        char name[1024];
        if (relative[0] == '\0')
            snprintf(name, sizeof name, "%s", dir.name);
        else
            snprintf(name, sizeof name, "%s/%s", relative, dir.name);

        if (dir.is_folder) {
            // The relative path handed down uses the system's separator.
            pick_replace_char(name, '/', PLATFORM_SEP[0]);
            rom_scan_folder(root, name, depth + 1);
            continue;
        }
        if (strlen(name) > CANDIDATE_NAME_MAX)
            continue;
        char path[1300];
        pick_join(path, sizeof path, folder, dir.name);
        RomCandidate* entry = rom_add_candidate();
        if (entry == nullptr)
            continue;
        pick_copy_cut(entry->name, name, sizeof entry->name - 1);
        pick_replace_char(entry->name, '\\', '/');
        entry->size = (int32_t)dir.size_low;
        entry->path = pick_copy_text(path);
    } while (platform_dir_next(&dir));
    platform_dir_close(&dir);
}

// Reads the archive at path into candidate_list: 1 when it was read (the
// list may be empty), 0 when it cannot be opened or read, -1 when it has no
// end record. The list keeps the archive open for the check to load from.
static int pick_read_zip(const char* path)
{
    ZipDirectory dir;
    int opened = zip_open(path, &candidate_list.zip, &dir);
    if (opened != 1)
        return opened;
    candidate_list.is_zip = 1;
    ZipRecord record;
    while (zip_next_record(&dir, &record)) {
        // No name, one too long, or a folder's record: no candidate.
        if (record.name_length < 1 || record.name_length > CANDIDATE_NAME_MAX ||
            record.name[record.name_length - 1] == '/')
            continue;
        RomCandidate* entry = rom_add_candidate();
        if (entry == nullptr)
            continue;
        memcpy(entry->name, record.name, record.name_length);
        entry->name[record.name_length] = '\0';
        pick_replace_char(entry->name, '\\', '/');
        entry->method = record.entry.method;
        entry->compressed_size = record.entry.compressed_size;
        entry->size = record.entry.size;
        entry->local_header_offset = record.entry.local_header_offset;
    }
    zip_free_directory(&dir);
    return 1;
}

int rom_collect_candidates(const char* path)
{
    // What the last list held goes first, its archive included.
    rom_free_candidates();
    snprintf(candidate_list.source_path, sizeof candidate_list.source_path, "%s", path);

    if (platform_is_folder(path)) {
        rom_scan_folder(path, "", 0);
        return 1;
    }
    if (ascii_ends_with_nocase(path, ".zip"))
        return pick_read_zip(path);

    // One single file, whatever its name.
    RomCandidate* entry = rom_add_candidate();
    if (entry == nullptr)
        return 0;
    const char* base = path;
    for (const char* p = path; *p != '\0'; p++)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    pick_copy_cut(entry->name, base, sizeof entry->name - 1);

    int64_t end = -1;
    FILE* file = platform_open_regular(path, &end);
    if (file == nullptr)
        return 0;
    fclose(file);
    // A length that cannot be told is kept as -1; one of 2 GiB or more keeps
    // its low 32 bits as a folder listing gives them. Either way the check
    // never loads more than the file turns out to hold.
    entry->size = end < 0 ? -1 : (int32_t)(uint32_t)((uint64_t)end & 0xFFFFFFFFu);
    entry->path = pick_copy_text(path);
    return 1;
}
