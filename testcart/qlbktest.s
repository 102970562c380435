; Quillbrook test cartridge (iNES mapper 4, MMC3)
; 128 KB PRG ROM (sixteen 8 KB banks), 64 KB CHR ROM (64 banks of 1 KB).
;
; A small demo of what the console core has to get right, and the fixture
; of the core's and the game program's tests:
;
; - At start-up, with rendering off, it checks the MMC3 banking and writes
;   the verdicts to RAM (and as OK/NG to the status bar):
;   PRG banks through R6/R7 in both PRG arrangements ($8000 bit 6), bank
;   numbers wrapping at the bank count, code run from every window; CHR
;   banks read back through $2007 in both CHR arrangements ($8000 bit 7);
;   and the name-table mirroring set through $A000.
; - The picture: a status bar (lines 8-47) that stands still; an MMC3
;   scanline IRQ at line 47 scrolls the playfield (lines 48-167) one pixel
;   per frame across both name tables (vertical mirroring); a second IRQ at
;   line 167 sets the scroll back for the bottom panel (lines 168-231) and
;   switches it to CHR inversion with the background table at $1000 and
;   8x8 sprites from $0000, so that the panel looks right only when the
;   inversion works. Above the panel the sprites are 8x16.
; - Sprite 0 (an ink drop on the status bar) hits; nine notes on lines
;   176-183 overflow. The main loop polls $2002 for both every frame.
; - The quill (two 8x16 sprites) follows player 1's pad, read with the
;   strobe protocol in the NMI; the eight buttons light boxes in the panel
;   (A also turns the quill yellow, B puts it behind the hills).
; - A 64-row tune loops on all five sound channels: pulse 1 melody (its
;   last note swept upwards), pulse 2 arpeggio (a gentle downward sweep on
;   every note), triangle bass, noise hi-hat and snare, DMC kick drum (a
;   49-byte sample at $FF00 in the fixed bank).
;
; Results at fixed RAM addresses (all 0 at power-on):
;   $0300 res_prg      PRG checks passed, $FF when all pass:
;                        bit 0 banks 0-13 at $8000 (R6) and $A000 (R7), bit 6 clear
;                        bit 1 banks 0-13 at $C000 (R6) and $A000 (R7), bit 6 set
;                        bit 2 fixed windows: bank 14 at $C000 / $8000, bank 15 at $E000
;                        bit 3 bank numbers wrap modulo 16 (R6=$12 -> 2, R7=$1D -> 13, R6=$FF -> 15)
;                        bit 4 code runs from $8000 (R6 = 4, bit 6 clear)
;                        bit 5 code runs from $A000 (R7 = 3)
;                        bit 6 code runs from $C000 (R6 = 5, bit 6 set)
;                        bit 7 code runs from bank 14 at $C000 (bit 6 clear) and at $8000 (set)
;   $0301 res_chr      CHR checks passed, $03 when all pass: bit 0 with $8000
;                        bit 7 clear, bit 1 with it set (R0=$0B R1=$15 R2=$1E R3=$2F
;                        R4=$45 R5=$7F: 1 KB banks 10 11 20 21 30 47 5 63)
;   $0302 res_mirror   $A000 checks passed, $03 when all pass: bit 0 horizontal,
;                        bit 1 vertical
;   $0303 init_done    $A5 once the checks are done and the demo runs
;   $0304 frame_lo     NMI count, low byte
;   $0305 frame_hi     NMI count, high byte
;   $0306 irq_count_last  scanline IRQs taken in the last whole frame (2)
;   $0307 irq_count    scanline IRQs taken so far in this frame
;   $0308 scroll_x     playfield scroll (low byte), one more every frame
;   $0309 scroll_x+1   playfield scroll bit 8 (which name table), 0 or 1
;   $030A split_x      scroll written by the last first-split IRQ (low, high)
;   $0310 hit_count    frames in which the main loop saw sprite-0 hit (wraps)
;   $0311 ovf_count    frames in which it saw sprite overflow (wraps)
;   $0312 hit_phase    IRQs taken in that frame before the hit was seen (0)
;   $0313 ovf_phase    IRQs taken in that frame before the overflow was seen (2)
;   $0314 hit_last     1 when the last polled frame had the hit, else 0
;   $0315 ovf_last     1 when the last polled frame had the overflow, else 0
;   $0320 pad          player 1 as read in the last NMI (A B Select Start Up Down Left Right = bits 0-7)
;   $0321 quill_x      the quill's X (8-232)
;   $0322 quill_y      the quill's sprite Y (47-151)
;   $0330 snd_enabled  every value written to $4015, ORed ($1F: all five channels)
;   $0331 music_row    tune row 0-63
;   $0332 cnt_pulse1   notes started per channel (wrapping): pulse 1,
;   $0333 cnt_pulse2     pulse 2,
;   $0334 cnt_tri        triangle,
;   $0335 cnt_noise      noise,
;   $0336 cnt_dmc        DMC samples started
;   $0337 cnt_slide    pulse 1 notes played with the upward sweep
;
; Screen colours, for pixel checks: the backdrop (sky) is $21, the panel
; $0C, frame lines $1C, text and lit boxes $30.

; ------------------------------------------------------------ hardware

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
OAMADDR   = $2003
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
OAMDMA    = $4014
SNDCHN    = $4015
JOY1      = $4016
FRAMECTR  = $4017

MMC3_BANK_SELECT = $8000
MMC3_BANK_DATA   = $8001
MMC3_MIRRORING   = $A000
MMC3_IRQ_LATCH   = $C000
MMC3_IRQ_RELOAD  = $C001
MMC3_IRQ_DISABLE = $E000
MMC3_IRQ_ENABLE  = $E001

; ------------------------------------------------------------ layout

CTRL_TOP      = $A0     ; NMI on, 8x16 sprites, background at $0000
CTRL_BOTTOM   = $90     ; NMI on, 8x8 sprites at $0000, background at $1000
MASK_ON       = $1E     ; background and sprites, also in the left 8 pixels
PLAYFIELD_Y   = 48      ; first scrolled line
PANEL_Y       = 168     ; first line of the bottom panel
SPLIT1_LATCH  = PLAYFIELD_Y         ; reload at line 261, zero at line 47
SPLIT2_LATCH  = PANEL_Y - PLAYFIELD_Y - 1 ; reload at line 48, zero at line 167
NOTE_Y        = 175     ; the nine notes cover lines 176-183
QUILL_X_MIN   = 8
QUILL_X_MAX   = 232
QUILL_Y_MIN   = PLAYFIELD_Y - 1
QUILL_Y_MAX   = PANEL_Y - 17
ROW_FRAMES    = 7       ; frames per tune row
TUNE_ROWS     = 64

PAD_A      = $01
PAD_B      = $02
PAD_UP     = $10
PAD_DOWN   = $20
PAD_LEFT   = $40
PAD_RIGHT  = $80

CHR_FONT    = 0         ; 2 KB: banks 0-1
CHR_SCENERY = 2         ; 2 KB: banks 2-3 (4-5, 6-7, 8-9 the other water frames)
CHR_SPRITES = 10        ; 1 KB

PRG_ALL    = $FF
CHR_ALL    = $03
MIRROR_ALL = $03

; ------------------------------------------------------------ RAM

oam            = $0200

res_prg        = $0300
res_chr        = $0301
res_mirror     = $0302
init_done      = $0303
frame_lo       = $0304
frame_hi       = $0305
irq_count_last = $0306
irq_count      = $0307
scroll_x       = $0308
split_x        = $030A
hit_count      = $0310
ovf_count      = $0311
hit_phase      = $0312
ovf_phase      = $0313
hit_last       = $0314
ovf_last       = $0315
pad            = $0320
quill_x        = $0321
quill_y        = $0322
snd_enabled    = $0330
music_row      = $0331
cnt_pulse1     = $0332
cnt_pulse2     = $0333
cnt_tri        = $0334
cnt_noise      = $0335
cnt_dmc        = $0336
cnt_slide      = $0337

.segment "ZEROPAGE"
ptr:         .res 2     ; main-line pointer
tmp:         .res 2     ; main-line scratch
rows_left:   .res 1
nmi_flag:    .res 1     ; set by the NMI, cleared by the main loop
irq_phase:   .res 1     ; 0 before the first split, 1 before the second, 2 after
nmi_tmp:     .res 1     ; scratch of the NMI handler
music_timer: .res 1

.segment "BSS"
panel_buf:   .res 96    ; rows 24-26 of the bottom panel, copied every NMI

; ------------------------------------------------------------ header

.segment "HEADER"
    .byte "NES", $1A
    .byte 8             ; 8 x 16 KB PRG ROM
    .byte 8             ; 8 x 8 KB CHR ROM
    .byte $40           ; mapper 4 (low nibble)
    .byte $00           ; mapper 4 (high nibble)
    .byte 0, 0, 0, 0, 0, 0, 0, 0

.include "banks.inc"

; ------------------------------------------------------------ fixed bank

.segment "BANK15"
    .byte 15, 15 ^ $FF, "QB"

.segment "CODE"

.macro PASS bits, into
    lda into
    ora #bits
    sta into
.endmacro

.macro SELECT reg, value
    lda #reg
    sta MMC3_BANK_SELECT
    lda #value
    sta MMC3_BANK_DATA
.endmacro

reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$40
    sta FRAMECTR        ; no frame IRQ
    lda #0
    sta $4010           ; no DMC IRQ
    sta PPUCTRL
    sta PPUMASK
    sta SNDCHN
    sta MMC3_IRQ_DISABLE
    bit PPUSTATUS
@vblank1:
    bit PPUSTATUS
    bpl @vblank1

    lda #0
    tax
@clear:
    sta $0000, x
    sta $0100, x
    sta $0300, x
    sta $0400, x
    sta $0500, x
    sta $0600, x
    sta $0700, x
    inx
    bne @clear
    lda #$F0
@hide:
    sta oam, x          ; every sprite below the picture
    inx
    bne @hide
@vblank2:
    bit PPUSTATUS
    bpl @vblank2

    jsr check_prg
    jsr check_chr
    jsr check_mirroring
    jsr set_runtime_banks
    jsr load_palettes
    jsr draw_screen
    jsr init_panel
    jsr init_sprites
    jsr sound_init
    lda #120
    sta quill_x
    lda #100
    sta quill_y
    lda #$A5
    sta init_done

@vblank3:
    bit PPUSTATUS
    bpl @vblank3
    lda #CTRL_TOP
    sta PPUCTRL
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #MASK_ON
    sta PPUMASK
    cli

main_loop:
    lda nmi_flag
    beq main_loop
    lda #0
    sta nmi_flag
    jsr move_quill
    jsr update_sprites
    jsr update_panel
    jsr watch_status
    jmp main_loop

; ------------------------------------------------------------ bank checks

.include "checks.inc"

; ------------------------------------------------------------ screen set-up

.include "screen.inc"

; ------------------------------------------------------------ main loop work

move_quill:
    lda pad
    and #PAD_RIGHT
    beq @left
    lda quill_x
    cmp #QUILL_X_MAX
    bcs @left
    inc quill_x
@left:
    lda pad
    and #PAD_LEFT
    beq @up
    lda quill_x
    cmp #QUILL_X_MIN + 1
    bcc @up
    dec quill_x
@up:
    lda pad
    and #PAD_UP
    beq @down
    lda quill_y
    cmp #QUILL_Y_MIN + 1
    bcc @down
    dec quill_y
@down:
    lda pad
    and #PAD_DOWN
    beq @done
    lda quill_y
    cmp #QUILL_Y_MAX
    bcs @done
    inc quill_y
@done:
    rts

update_sprites:
    ; the quill: sprites 1 and 2, 8x16
    lda quill_y
    sta oam + 4
    sta oam + 8
    lda #$05
    sta oam + 5
    lda #$07
    sta oam + 9
    lda #$01            ; palette 1
    sta tmp
    lda pad
    and #PAD_A
    beq @no_a
    lda #$02            ; palette 2 while A is held
    sta tmp
@no_a:
    lda pad
    and #PAD_B
    beq @no_b
    lda tmp
    ora #$20            ; behind the background while B is held
    sta tmp
@no_b:
    lda tmp
    sta oam + 6
    sta oam + 10
    lda quill_x
    sta oam + 7
    clc
    adc #8
    sta oam + 11
    ; the notes change shape every 16 frames
    lda frame_lo
    lsr
    lsr
    lsr
    lsr
    and #1
    ora #$10
    ldx #12
@note:
    sta oam + 1, x
    inx
    inx
    inx
    inx
    cpx #48
    bne @note
    rts

hex_digits: .byte "0123456789ABCDEF"

; A = value, X = offset in panel_buf of the first digit
put_hex:
    pha
    lsr
    lsr
    lsr
    lsr
    tay
    lda hex_digits, y
    sta panel_buf, x
    pla
    and #$0F
    tay
    lda hex_digits, y
    sta panel_buf + 1, x
    rts

update_panel:
    lda pad
    sta tmp
    ldx #BOX_COLUMN
    ldy #8
@box:
    lsr tmp
    bcc @dark
    lda #'k'
    sta panel_buf, x
    lda #'l'
    sta panel_buf + 1, x
    jmp @next
@dark:
    lda #'i'
    sta panel_buf, x
    lda #'j'
    sta panel_buf + 1, x
@next:
    inx
    inx
    inx
    dey
    bne @box
    lda pad
    ldx #PANEL_PAD
    jsr put_hex
    lda quill_x
    ldx #PANEL_X
    jsr put_hex
    lda quill_y
    ldx #PANEL_Y_HEX
    jsr put_hex
    lda hit_last
    ora #'0'
    sta panel_buf + PANEL_HIT
    lda ovf_last
    ora #'0'
    sta panel_buf + PANEL_OVF
    lda irq_count_last
    and #$0F
    tay
    lda hex_digits, y
    sta panel_buf + PANEL_IRQ
    lda frame_hi
    ldx #PANEL_FRAME
    jsr put_hex
    lda frame_lo
    ldx #PANEL_FRAME + 2
    jsr put_hex
    rts

; Polls $2002 for this frame's sprite-0 hit and sprite overflow. Each wait
; gives up after 8 x 256 polls (22,000 to 27,000 cycles).
watch_status:
    lda #0
    sta hit_last
    sta ovf_last
    ; the previous frame's flags clear at the end of vertical blank
    ldy #8
    ldx #0
@wait_clear:
    bit PPUSTATUS
    bvc @clear
    dex
    bne @wait_clear
    dey
    bne @wait_clear
    rts
@clear:
    ldy #8
    ldx #0
@wait_hit:
    bit PPUSTATUS
    bvs @hit
    dex
    bne @wait_hit
    dey
    bne @wait_hit
    jmp @overflow
@hit:
    lda irq_count
    sta hit_phase
    lda #1
    sta hit_last
    inc hit_count
@overflow:
    ldy #8
    ldx #0
@wait_overflow:
    lda PPUSTATUS
    and #$20
    bne @overflowed
    dex
    bne @wait_overflow
    dey
    bne @wait_overflow
    rts
@overflowed:
    lda irq_count
    sta ovf_phase
    lda #1
    sta ovf_last
    inc ovf_count
    rts

; ------------------------------------------------------------ interrupts

nmi:
    pha
    txa
    pha
    tya
    pha
    lda #0
    sta OAMADDR
    lda #>oam
    sta OAMDMA
    ; rows 24-26 of the panel
    bit PPUSTATUS
    lda #$23
    sta PPUADDR
    lda #$00
    sta PPUADDR
.repeat 96, i
    lda panel_buf + i
    sta PPUDATA
.endrepeat
    ; the top of the next frame: status bar unscrolled, 8x16 sprites
    lda #CTRL_TOP
    sta PPUCTRL
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda #MASK_ON
    sta PPUMASK
    ; CHR in the normal arrangement; R1 steps through the water frames
    lda #$01
    sta MMC3_BANK_SELECT
    lda frame_lo
    lsr
    lsr
    and #$06
    clc
    adc #CHR_SCENERY
    sta MMC3_BANK_DATA
    lda #$00
    sta MMC3_BANK_SELECT
    ; the first split
    sta MMC3_IRQ_DISABLE
    lda #SPLIT1_LATCH
    sta MMC3_IRQ_LATCH
    sta MMC3_IRQ_RELOAD
    sta MMC3_IRQ_ENABLE
    lda #0
    sta irq_phase
    lda irq_count
    sta irq_count_last
    lda #0
    sta irq_count
    ; the playfield moves one pixel to the left
    inc scroll_x
    bne @scrolled
    lda scroll_x + 1
    eor #1
    sta scroll_x + 1
@scrolled:
    jsr read_pad
    jsr music_tick
    inc frame_lo
    bne @counted
    inc frame_hi
@counted:
    lda #1
    sta nmi_flag
    pla
    tay
    pla
    tax
    pla
    rti

irq:
    pha
    inc irq_count
    lda irq_phase
    bne @panel
    ; line 47: scroll the playfield from line 48 on
    sta MMC3_IRQ_DISABLE
    lda #SPLIT2_LATCH
    sta MMC3_IRQ_LATCH
    sta MMC3_IRQ_RELOAD
    sta MMC3_IRQ_ENABLE
    bit PPUSTATUS
    lda scroll_x + 1
    and #1
    asl
    asl
    ora #(PLAYFIELD_Y >> 6)
    sta PPUADDR
    lda #PLAYFIELD_Y
    sta PPUSCROLL
    lda scroll_x
    sta PPUSCROLL
    sta split_x
    lsr
    lsr
    lsr
    ora #((PLAYFIELD_Y & $38) << 2)
    sta PPUADDR
    lda scroll_x + 1
    sta split_x + 1
    inc irq_phase
    pla
    rti
@panel:
    ; line 167: the panel from line 168 on, unscrolled, CHR inverted
    sta MMC3_IRQ_DISABLE
    lda #CTRL_BOTTOM
    sta PPUCTRL
    lda #$80
    sta MMC3_BANK_SELECT
    bit PPUSTATUS
    lda #(PANEL_Y >> 6)
    sta PPUADDR
    lda #PANEL_Y
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    lda #((PANEL_Y & $38) << 2)
    sta PPUADDR
    inc irq_phase
    pla
    rti

read_pad:
    lda #1
    sta JOY1
    lda #0
    sta JOY1
    ldx #8
@bit:
    lda JOY1
    lsr
    ror nmi_tmp
    dex
    bne @bit
    lda nmi_tmp
    sta pad
    rts

.include "music.inc"

.segment "VECTORS"
    .word nmi, reset, irq

.include "chr.inc"
