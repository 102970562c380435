// Shared by the cartridge-check tests (verify_*_test.cpp): the images they
// check, the verdict lines the check must give for them, and a fixture with
// a scratch folder that releases what the check keeps after each test.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "ines_image.h"
#include "verify.h"

const char* const PICK_TEXT = "Pick a .nes file, or a .zip with the .nes inside.";
const char* const UNREADABLE_TEXT = "The .nes file couldn't be read (damaged or not a real ROM).";
const char* const SIBLING_TEXT = "This is Grendor for DOS. Use the Grendor setup instead.";

typedef std::vector<std::string> Lines;

// The seven lines of the current verdict.
Lines verdict_lines();

std::string hex8(uint32_t v);

// The supported revision: 16 PRG and 16 CHR units, mapper 4, its CRC forged
// to the one the check expects.
Bytes supported_image(bool trainer = false, size_t extra = 0);

// Same layout, another CRC.
Bytes other_revision(uint32_t seed = 5);

Lines verified_lines(const std::string& name, const std::string& size_text);
Lines recognised_lines(const std::string& name, uint32_t crc);
Lines no_rom_lines(const char* why);

// The verdict on a usable image of another shape, its figures read from its
// own header.
Lines other_image_lines(const std::string& name, const Bytes& image);

// The image the check kept is expected, byte for byte.
void expect_image(const Bytes& expected);

struct VerifyTest : ::testing::Test {
    ScratchDir dir;
    // The check keeps its list, archive and image until the next check: a
    // check of a path that does not exist releases them.
    void TearDown() override { rom_verify(dir.file("released").c_str()); }

    std::string write(const std::string& name, const Bytes& bytes)
    {
        test_write_file(dir.file(name), bytes);
        return dir.file(name);
    }
    void verify(const std::string& path) { rom_verify(path.c_str()); }
};

typedef VerifyTest RomVerify;
typedef VerifyTest VerifyZip;
typedef VerifyTest VerifyFolder;
