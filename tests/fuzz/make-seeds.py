#!/usr/bin/env python3
# Writes the odd-case seeds of the note-file fuzzer into corpus/notes/ (the MIDI fixtures are the
# other seeds). Bytes are spelled out so every seed is exactly the case it names.
import os, struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, 'corpus', 'notes')
os.makedirs(out, exist_ok=True)

def header(fmt, ntracks, division):
    return b'MThd' + struct.pack('>IHHH', 6, fmt, ntracks, division)

def track(body, length=None):
    return b'MTrk' + struct.pack('>I', len(body) if length is None else length) + body

EOT = b'\x00\xff\x2f\x00'
notes = b'\x00\x90\x3c\x64' + b'\x60\x3c\x00' + b'\x00\x3e\x64' + b'\x60\x3e\x00'
seeds = {
    'running_across_meta.mid': header(0, 1, 96) + track(b'\x00\x90\x3c\x64\x00\xff\x06\x01A\x30\x3c\x00\x00\xf0\x02\x01\xf7\x30\x3e\x64' + EOT),
    'sysex_escape.mid': header(0, 1, 96) + track(b'\x00\xf0\x03\x43\x12\x00\x10\xf7\x02\x07\xf7' + notes + EOT),
    'truncated.mid': (header(1, 2, 480) + track(notes + EOT) + track(notes + EOT))[:-6],
    'long_claim.mid': header(1, 1, 480) + track(notes, length=100000),
    'no_eot_trailing.mid': header(1, 1, 96) + track(notes) + b'\x00\x00\x00junk',
    'smpte.mid': header(1, 1, 0xE728) + track(b'\x00\xff\x51\x03\x07\xa1\x20' + notes + EOT),
    'smpte2997.mid': header(0, 1, 0xE350) + track(notes + EOT),
    'format2.mid': header(2, 2, 96) + track(b'\x00\xff\x51\x03\x0f\x42\x40' + notes + EOT) + track(notes + EOT),
    'foreign_chunk.mid': header(1, 1, 96) + b'XFIH' + struct.pack('>I', 3) + b'abc' + track(notes + EOT),
    'top_bit_data.mid': header(0, 1, 96) + track(b'\x00\x90\xbc\xc0\x60\x3c\x00' + EOT),
    'tempo_track2.mid': header(1, 2, 96) + track(notes + notes + EOT) + track(b'\x60\xff\x51\x03\x03\xd0\x90' + EOT),
    'chart.mid': header(1, 1, 96) + track(b'\x00\xff\x03\x05chart' + b'\x00\x90\x24\x64\x30\x30\x64\x30\x3c\x64\x30\x54\x64' + EOT),
    'drums.mid': header(0, 1, 96) + track(b'\x00\x99\x24\x64\x30\x2a\x64\x30\x26\x64' + EOT),
    'odd_meta.mid': header(0, 1, 96) + track(b'\x00\xff\x51\x04\x01\x02\x03\x04\x00\xff\x21\x01\x00\x00\xff\x58\x02\x03\x02' + notes + EOT),
    'long_vlq.mid': header(0, 1, 96) + track(b'\x8f\xff\xff\x7f\x90\x3c\x64\xff\xff\xff\xff\x3c\x00' + EOT),
}
smf = header(0, 1, 96) + track(notes + EOT)
seeds['rmid.rmi'] = b'RIFF' + struct.pack('<I', 4 + 8 + len(smf)) + b'RMID' + b'data' + struct.pack('<I', len(smf)) + smf
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
print(len(seeds), 'seeds in', out)
