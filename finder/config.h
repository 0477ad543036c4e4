// Every tuning value of the picture finder, each named once with the reason
// for it and the figure behind it. docs/picture-finder.md tells where each
// one acts in the scan.
#pragma once

#include <cstddef>

namespace finder::config {

// Widths tried, in bytes per row: phone pictures run from one byte (narrow
// bars) to 64 bytes (a 512-pixel banner); wider ones are taken at a
// divisor and not found.
inline constexpr int kMinWidth = 1;
inline constexpr int kMaxWidth = 64;

// The picture model's adaptation: each context's probability moves 1/64 of
// the way to each pixel it sees, so that the priors learned from pictures
// still tell after a few hundred bytes (at 1/16 the picture and table
// models learned each other's content and coded alike: 26 of the 176
// tuning pictures found with 416 false regions, against 28 with 175 here).
inline constexpr int kPictureAdaptShift = 6;

// The table model's adaptation (the picture template with the priors of
// code, tables and text): as slow as the picture model's. Slower than the
// picture model (1/128 against 1/32) found 35 but with 1,065 false regions;
// not adapting at all, 29 with 309 (and 28 % of the tuning pictures alone
// on fill against 24 %).
inline constexpr int kTableAdaptShift = 6;

// The background model's byte counts: the pseudo-count of a byte not yet
// seen in a context, and the total at which a context's counts are halved
// (so that it follows the content it is in, code, table or text).
inline constexpr float kLanePseudoCount = 0.03f;
inline constexpr int kLaneCountLimit = 255;
// The share of weight every model of the background mixture keeps, so that
// a model can take over again within a few bytes when the content changes.
inline constexpr float kLaneShare = 0.02f;

// The first pass judges tiles of 64 bytes: eight 64-bit words against the
// words one row further on, at every width. Each tile nominates at most four
// widths, those where the rows agree much better than at the widths next to
// them (by at least kMinContrastBits of 512 bits). With the stretches on fill
// judged on their own, four against two gave the same 40 of the 176 tuning
// pictures with 171 false regions against 218 (the true width's stretch
// outbids the others), in the same time; more than four are rarely
// nominated.
inline constexpr size_t kTileBytes = 64;
// Tiles start this many bytes apart, overlapping by half: a small picture
// that two tiles of 64 share half and half lies in one tile mostly. Tuning
// images: 64 apart 42 found, 32 apart 45, with 18 false regions either way
// (the first pass's time twice; a tuning image 0.27 s against 0.25).
inline constexpr size_t kTileStep = 32;
inline constexpr int kWidthsPerTile = 4;
inline constexpr int kMinContrastBits = 6;
// ... and by at least a third of the differing bits beside them.
inline constexpr int kContrastShare = 3;
// A width is not nominated when one of its divisors (two or more) has its
// rows differ in at most an eighth more bits: tables of 16-byte records
// agree at 16, 32, 48 and 64 alike, and nominated 1.99 times the bytes of a
// 6 MiB table image without this.
inline constexpr int kDivisorShare = 8;
// Nominations at one width at most this many tiles apart are one stretch:
// a picture's tiles of blank rows or new shapes nominate nothing.
inline constexpr size_t kJoinTiles = 4;
// At widths 2 and 4 (the lanes of Thumb and ARM code, UTF-16 text and
// tables) rows one apart must also differ by a quarter less than rows two
// apart: UTF-16 text nominated width 2 in 95 % of its tiles without it.
inline constexpr int kLaneContrastShare = 4;

// The stretches the first pass nominates in a chunk are coded, those with
// the most votes first, until they hold this share of the chunk's bytes
// (growing included): a content whose every tile nominates (tables of
// records) costs no more than that. Tuning images: all (0.2 of an image's
// bytes and their growing) 40 found with 170 false; 0.4: 39 with 164, and
// a 6 MiB table of 32-bit numbers 0.28 s against 0.57; 0.3: 38 with 164.
// Once the models were faster, with kGrowMinSavingBits: 0.5 41 with 109
// false, 0.6 43 with 111 (32-bit tables 48 ms per MiB); with the tiles 32
// bytes apart, 0.4 and 0.6 both 45 found with 18 false.
inline constexpr double kJudgeShare = 0.4;

// A stretch whose run of saving ends within half this many rows of its end
// is grown by as much again (at least this many rows) and judged again: a
// run that ends at a costly row may go on after it.
inline constexpr size_t kGrowRows = 8;
// At most this many times: each step codes the stretch again.
inline constexpr int kGrowSteps = 3;
// A run of this much saving grows its stretch, though it is less than a
// region needs: a stretch nominated by a picture's last tiles only holds
// part of it (a word's lower half saves some 70 bits). Tuning images, with
// kJudgeShare 0.6: 80 bits (a region's least) found 40 with 96 false
// regions, 40 bits 43 with 111.
inline constexpr double kGrowMinSavingBits = 40;

// The judgement: a region must save at least kMinSavingBits in all and
// kMinSavingPerByte on average as a picture; its rows end once the saving
// has fallen kEndDropBits below its best. On the tuning images: 60 and 0.3
// found 32 with 359 false regions, 80 and 0.4 28 with 175, 100 and 0.5 21
// with 83. With the steps and changes in the background: 80 and 0.4 45
// with 12; 60 and 0.4 47 with 12; 50 and 0.4 47 with 14; 60 and 0.35 48
// with 22; 60 and 0.3 48 with 38.
inline constexpr double kMinSavingBits = 60;
inline constexpr double kMinSavingPerByte = 0.4;
inline constexpr double kEndDropBits = 40;
// ... or a share of that best, whichever is more: a picture that has saved
// much goes on over a line of new shapes (the first row of a glyph costs the
// picture model more than the background) and over blank rows.
inline constexpr double kEndDropShare = 0.75;
// The width guess (widthguess.h). A width's evidence is what its best run
// saves (against the lanes alone: the table and row models of the scan code
// a picture given exactly nearly as well at its own width, which blurred the
// ranking) less the bits that say where the run lies in the region. The
// figures: of the tuning images' 263 pictures given exactly, the true width
// first; of the 1,532 tuning pictures alone (bare and framed, plain and
// inverted), the same; of 48 regions of 512 to 8,192 bytes of the
// synthetic ARM and Thumb code that the command line's and panel's checks
// use, those with no picture-like width.
// The bits to say where a run begins grow by this many with each doubling
// of the bytes before it, and the same for its end (an Elias gamma code of
// the distance): a short run amid 8 KiB of code pays some 48 bits for its
// place, a picture given exactly nothing. 1: 259 first right, 20 of the 48
// code regions without a width; 1.5: 259, 41; 2: 257, 48; 3: 251, 48.
inline constexpr double kGuessPlaceBitsPerDoubling = 2;
// A picture given exactly is whole rows: a width at which the region is not
// whole rows, whose run takes all of it but for less than kGuessSpanRows
// rows at either end, pays this. 10-row symbols of 2 bytes otherwise come
// out at 6 (three rows, and two bytes over), glyph strips at their glyphs'
// height. 0 bits: 249 (1,488 alone); 16: 252 (1,508); 32: 257 (1,513); 64:
// the same. 1 row: 256 (1,508); 2: 257 (1,513); 3: 257 (1,515).
inline constexpr double kGuessNotWholeRowsBits = 32;
inline constexpr size_t kGuessSpanRows = 2;
// A width is picture-like when its evidence passes one bit, the bit that
// says "a picture here". 0: 259 right, 47 of the 48 code regions without a
// width; 1: 257 (the 6-byte symbols left without one), 48; 2: 256; 4: 254.
inline constexpr double kGuessMinEvidenceBits = 1;
// The widths the models code: those whose rows agree best, by the best run
// of bytes that agree with the byte a row above (kGuessAgreeBits a byte
// less the bits that differ), and the divisors of the best of them (a
// dither whose rows alternate agrees at twice its width only: 1,513 alone
// against 1,509 without, and the project's own dithered square). 4: 255
// (1,507); 8: 257 (1,513), as 12, 16 and all 64 (which take 2 to 3.4
// times as long). kGuessAgreeBits 1: 257 (1,511); 2, 3 and 4: 257
// (1,513).
inline constexpr int kGuessCandidates = 8;
inline constexpr int kGuessAgreeBits = 2;
// ... each coded over its agreeing run and this many bytes on either side:
// 0: 253 (1,494); 64: 257 (1,511); 256: 257 (1,513), as the whole region.
inline constexpr size_t kGuessWindowBytes = 256;
// On a screenful a small picture amid code agrees less than the code's
// lanes do over the whole of it: each tile of kGuessTileBytes nominates the
// kGuessTileWidths widths of 1 to kGuessTileMaxWidth that agree best in it
// (with their best run there), and the kGuessTileCandidates best of those
// whose width is not coded there yet are coded too, with
// kGuessTileWindowBytes on either side. Tuning pictures with 1 KiB of
// their image on either side, the width of the picture the region shows
// most of first: 147 of 263 without; tiles of 64 bytes (all widths, every
// nomination coded) 186, at 6.6 times the time over 8 KiB of ARM code; of
// 128, the 16 best: 176; widths up to 16 only: 205 (fewer of the code's
// wide rows nominated); 12 best: 204, 8: 203. Tiles of 64: 205. Margins of
// 64 or 256 bytes: the same.
inline constexpr size_t kGuessTileBytes = 128;
inline constexpr size_t kGuessTileWidths = 2;
inline constexpr size_t kGuessTileMaxWidth = 16;
inline constexpr size_t kGuessTileCandidates = 12;
inline constexpr size_t kGuessTileWindowBytes = 64;
// A screenful holds pictures of several widths amid code (a resource block
// packs them back to back), and one width's best run goes on over the next
// picture of another width, which it still codes shorter than the lanes.
// So the region is covered by stretches, each background or a picture at
// one coded width, the cover that saves most (against the lanes and the
// row model, so that code whose rows repeat saves less), each stretch of
// picture paying this many bits; the widths of its pieces come first, the
// longest piece first, and each names its longest piece as where its
// picture lies. Most-shown width first with 256 B / 1 KiB / 2 KiB around
// the tuning pictures, pictures given exactly: by evidence alone 202 /
// 175 / 156, 257; the cover against the lanes alone, 24 bits: 197 / 169 /
// 150, 253 (the longest piece first); 64 bits: 209 / 196 / 171, 257;
// against lanes and rows, 64 bits: 222 / 201 / 173, 256; 100 bits: 223 /
// 202 / 180, 257; 150 bits: 217 / 193 / 174, 257.
inline constexpr double kGuessSwitchBits = 100;
// A width without a piece whose best run lies on nearly the same bytes as
// another width's piece, this share of both together, and has more
// evidence reads those bytes better against the lanes (the row model,
// which the cover codes against too, goes against pictures whose rows
// repeat: a glyph strip of 5 bytes a row was covered at 10): it ranks with
// that piece, before its width. A run that goes on over the piece's
// neighbours does not (twice a picture's width amid others agrees over
// them too). Of the 1,532 tuning pictures alone given exactly, 1,511 first
// right without, 1,513 with (as before the cover); screenfuls 223 / 212 /
// 191 without, 218 / 212 / 194 when a run need only take in the piece (a
// flag between two drawings then goes to twice its width), 223 / 212 / 194
// at four fifths.
inline constexpr double kGuessSameBytesShare = 0.8;

// No picture in a phone's flash is taller than this many bytes (a 240 x 320
// screen at one bit a pixel holds 9,600); a longer region is a repeating
// pattern, which is no picture.
inline constexpr size_t kMaxRegionBytes = 16384;
// A picture lies on fill when at least this many bytes of 0x00 or 0xFF
// (and two rows) come right before or after its run of saving.
inline constexpr size_t kFillRunBytes = 64;
// A stretch with at least this many bytes of 0x00 or 0xFF on either side
// is judged as a picture of its own (fillbound.h). The corpus's pictures on
// fill have 16 bytes or more of it around them; but shorter fill bounds
// much in data (between records), which the main stage now judges better
// against its full background. Tuning images / alone on fill: 16 bytes 47
// found with 14 false / 2,773; 32 50 with 5 / 2,791; 64 51 with 3 / 2,791
// (128 52 with none, but the demo's padlock then takes in the bytes after
// it).
inline constexpr size_t kFillBoundBytes = 64;
// A stretch on fill is a picture when it saves this much against the lanes
// in all and a byte. On the tuning images and alone cases: 24 and 0.5 found
// 2,450 of 3,064 alone with 194 false regions in the images; 16 and 0.25
// 2,535 with 218; 8 and 0.1 2,571 with 256. With the steps and changes in
// the background: 16 and 0.25 2,754 with 12 (47 found); 10 and 0.25 2,765
// with 14 (47).
inline constexpr double kFillMinSavingBits = 10;
inline constexpr double kFillMinSavingPerByte = 0.25;
// ... and at least this much against the lanes, the row model and the
// changes from the row above (records whose fields change alike row after
// row). Tuning: none 41 found with 23 false, alone on fill 2,745; 8 bits 41
// with 18, 2,738; 16 41 with 15, 2,706; 32 40 with 7, 2,598.
inline constexpr double kFillMinChangeSavingBits = 8;
// Stretches on fill apart by less fill than this are also judged as one:
// the blank rows between the lines of a banner (a 9-byte banner of two
// lines of a 16-pixel font has 72 bytes of them). Tuning, alone on fill:
// 64 found 2,667, 128 2,700, 256 2,719 but one picture fewer in the images.
inline constexpr size_t kFillJoinBytes = 128;
// The widths at which a stretch on fill is coded: the kFillWidths whose
// rows differ least from the row above, and the kFillWidths whose rows
// differ least against the widths beside them (a sparse picture differs
// little at every width). Tuning, alone on fill: the first 8 alone found
// 2,700 of 3,064; with the second 8 too 2,732; all 64 widths 2,748 at
// twice the time of the images.
inline constexpr size_t kFillWidths = 8;
// A stretch on fill is taken at a divisor of the width that saves most
// when that divisor saves this share of it: a picture codes nearly as
// short at twice its width (two rows side by side), small symbols shorter.
// Tuning, alone on fill / images found: none 2,732 / 39; 0.6 2,754 / 39;
// 0.8 2,755 / 40; 0.9 2,749 / 39.
inline constexpr double kFillDivisorShare = 0.8;
// The bytes of stretches on fill that a chunk judges at most (each is coded
// at up to twice kFillWidths widths): a content of short stretches between
// fill costs no more than that a chunk. With the widths of both measures,
// 6 MiB of data (best of three, one core): 16 KiB 52 ms per MiB, 12 KiB 48,
// the tuning images' 39 pictures found alike (false regions 164 and 159).
inline constexpr size_t kFillBudgetBytes = size_t{12} * 1024;
// The row boundary of a picture on fill lies right before its ink unless
// the inkless columns after the ink are this many bits more: then a byte
// earlier. Of the corpus's 436 tuning pictures, 431 have a left margin
// under a byte; with the shift at 15 bits as many are placed right (the
// four of 15 and 16 bits right against the four centred ones of a byte or
// more), and the centred symbols of the project's own demo too.
inline constexpr size_t kMarginShiftBits = 15;
// Two regions of one width whose rows go on across at most this many blank
// rows (all 0x00 or all 0xFF) between them are one: the lines of a banner
// (a two-line banner of a 16-pixel font has some 18 between its lines).
inline constexpr size_t kJoinBlankRows = 24;
// The least rows of a region: two rows show no shape.
inline constexpr int kMinRows = 3;

// The scan goes through the image a chunk at a time, each chunk read with a
// margin of kMaxRegionBytes so that a region that starts in it is seen whole.
inline constexpr size_t kChunkBytes = size_t{512} * 1024;

}  // namespace finder::config
