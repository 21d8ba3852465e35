# SPDX-License-Identifier: MIT
"""The pixels of a PNG, decoded here with zlib alone: no image library
stands between two pictures that must be equal."""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # by colour type


def pixels(data):
    """(width, height, rows): rows of 0xRRGGBB values (alpha dropped)."""
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG")
    chunks, at = {}, len(SIGNATURE)
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, []).append(data[at + 8:at + 8 + length])
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"][0])
    if interlace or depth not in (1, 2, 4, 8):
        raise ValueError(f"an interlaced or {depth}-bit PNG")
    channels = CHANNELS[colour_type]
    raw = zlib.decompress(b"".join(chunks[b"IDAT"]))
    stride = (width * channels * depth + 7) // 8
    step = max(1, channels * depth // 8)
    rows, previous, at = [], bytes(stride), 0
    for _ in range(height):
        line = _unfiltered(raw[at], bytearray(raw[at + 1:at + 1 + stride]), previous, step)
        at += 1 + stride
        rows.append(_colours(line, width, depth, colour_type, chunks.get(b"PLTE", [b""])[0]))
        previous = line
    return width, height, rows


def _unfiltered(kind, line, previous, step):
    for i in range(len(line)):
        left = line[i - step] if i >= step else 0
        up = previous[i]
        corner = previous[i - step] if i >= step else 0
        if kind == 1:
            line[i] = (line[i] + left) & 255
        elif kind == 2:
            line[i] = (line[i] + up) & 255
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 255
        elif kind == 4:
            estimate = left + up - corner
            nearest = min((abs(estimate - left), 0, left), (abs(estimate - up), 1, up),
                          (abs(estimate - corner), 2, corner))[2]
            line[i] = (line[i] + nearest) & 255
        elif kind != 0:
            raise ValueError(f"filter {kind}")
    return bytes(line)


def _colours(line, width, depth, colour_type, palette):
    if depth < 8:
        per_byte, mask = 8 // depth, (1 << depth) - 1
        samples = [line[x // per_byte] >> (8 - depth * (x % per_byte + 1)) & mask for x in range(width)]
    else:
        samples = line
    if colour_type == 3:
        return [int.from_bytes(palette[3 * s:3 * s + 3], "big") for s in samples]
    if colour_type in (0, 4):
        size = 1 if colour_type == 0 else 2
        return [samples[size * x] * 0x010101 for x in range(width)]
    size = 3 if colour_type == 2 else 4
    return [int.from_bytes(bytes(samples[size * x:size * x + 3]), "big") for x in range(width)]
