#!/usr/bin/env bash
# Writes the seed corpora: small frames for the decoder, their Base64 text
# (and a few broken texts) for the front end, the decoder's frames and a few
# more for JSON, value records for the text forms, and JSON Lines for the
# encoder. Run it again after changing a seed; the files are committed.
set -euo pipefail
cd "$(dirname "$0")"
../tools/install-deps.sh xxd

rm -rf corpus
mkdir -p corpus/command_line corpus/decoder corpus/front_end corpus/json corpus/text_forms corpus/capture corpus/encode

# frame NAME HEX: one decoder seed and its Base64 form for the front end.
frame() {
  echo -n "$2" | xxd -r -p >"corpus/decoder/$1"
  base64 -w0 "corpus/decoder/$1" >"corpus/front_end/$1"
}
frame bool '940500c3'
frame bool_false_negative_topic '94d0fb00c2'
frame float64 '94050001cb3ff8000000000000'
frame float64_nan '94050001cb7ff8000000000001'
frame int_min '94050002d38000000000000000'
frame int_uint64 '94050002cfffffffffffffffff'
frame float32 '94050003ca3dcccccd'
frame str_latin1 '94050004a34ae920'
frame str8_empty '94050004d900'
frame str_nil '94050004c0'
frame raw_int '94050005c40107'
frame raw_nested '94050005c4139501a2616281a16bc090cb4004000000000000'
frame raw_bin_ext '94050005c40f94c40301abffc70205010293c3c2c0'
frame raw_str_value '94050005a3616263'
frame raw_nil '94050005c0'
frame raw_empty '94050005c400'
frame bool_array '94050010' # followed by the array below
printf '\x93\xc3\xc2\xc0' >>corpus/decoder/bool_array
base64 -w0 corpus/decoder/bool_array >corpus/front_end/bool_array
frame float64_array_map '94050011' # a map under an array code prints as well
printf '\x82\xa1a\xcb\x3f\xf8\0\0\0\0\0\0\xa1b\x01' >>corpus/decoder/float64_array_map
base64 -w0 corpus/decoder/float64_array_map >corpus/front_end/float64_array_map
frame int_array '940500129301d1ff00ff'
frame float32_array_int '9405001307'
frame str_array_bad_key '940500148101c0'
frame deep_arrays '9405001091919191919191919191919100'
frame deep_maps '9405001081a16181a16281a163c0'
frame map16_array32 '94050010de0001a16bdd0000000100'
frame rtt_request_int '94ff0002d300060a2418202240'
frame rtt_response_float32 '94ff2a03ca58c14483'
frame rtt_response_float64 '94ffcf800000000000000001cb4318000000000000'
frame rtt_date_too_late '94ff0002d30384440ccc736000'
frame rtt_bool '94ff0000c2'
frame rtt_str '94ff0004a3616263'
frame rtt_raw '94ff2a05c40107'
frame rtt_int_array '94ff001290'
frame invalid_type '94050006c0'
frame invalid_type_255 '940500ccffc0'
frame two_messages '940500c3940601c2'
frame short_array '930500c3'
frame not_an_array '05'
frame never_used_code 'c1'
frame truncated_header '94cd00'
frame timestamp_overflow '9405d0ff00c3'
frame topic_overflow '94cf800000000000000000c3'
frame int_widths '9405001298ccffcdffffceffffffffcf00000000000000ffd080d18000d280000000e0'
frame str_widths '9405001493d90161da000162db0000000163'
frame bin_widths '9405001193c401aac50001bbc600000001cc'
frame ext_under_array '9405001091c800010500'
frame floats_in_array '9405001392ca3fc00000cb7e37e43c8800759c'
frame header_widths '94ce00010000cd010000c3'

# JSON: every decoder frame, and strings and keys that need escapes or are
# not UTF-8.
cp corpus/decoder/* corpus/json/
json() { echo -n "$2" | xxd -r -p >"corpus/json/$1"; }
json str_escapes '94050004a9225c0a011f7fc280c2a0'
json str_ill_formed '94050014' # followed by the array below
printf '\x94\xa1\xff\xa2\xe2\x82\xa3\xed\xa0\x80\xa4\xf0\x9f\x98\x80' >>corpus/json/str_ill_formed
json key_ill_formed '9405001082a1c0c3a2c3a9c2'
json rtt_str_ill_formed '94ff0004a2e9ff'

# Front end only: text that is not plain Base64.
printf '' >corpus/front_end/empty
printf ' lAUA\tAMM=\r\n' >corpus/front_end/whitespace
printf 'lAUAAM==' >corpus/front_end/bad_padding
printf 'lAUAA' >corpus/front_end/unfinished_group
printf 'lA=UAAMM' >corpus/front_end/padding_inside
printf 'lAUA\xc3\xa9MM' >corpus/front_end/non_ascii
printf 'lAUA\xed\xa0\x80\xff' >corpus/front_end/invalid_utf8

# Command lines: a byte with the number of arguments (plus 8 for standard
# input from a pipe), the arguments each ended by NUL, then the input.
printf '\x02-i\0f\0lAUAAMM=\r\n' >corpus/command_line/file
printf '\x09-\0 lAUA\tAMM=\n' >corpus/command_line/standard_input_pipe
printf '\x01-l\0lAUAAMM=\nQQ\n\n \t\r\nlP8BAgA=\r\nkwECAw==' >corpus/command_line/lines
printf '\x0b-e\0-lx\0-\094050000c3\n9405\n' >corpus/command_line/hex_lines_exit_status
printf '\x01--raw\0\x94\x05\x00\x04\xa3\x61\xe9\x07\x94\xff\x01\x02\x00' >corpus/command_line/raw
printf '\x04--utf8\0--lf\0-M\0--input=f\0lAUABKPDqQc=' >corpus/command_line/utf8_lf
printf '\x02-i\0d\0' >corpus/command_line/directory
printf '\x03--color\0always\0--\0' >corpus/command_line/no_packet
printf '\x02--raw\0-l\0' >corpus/command_line/conflict
printf '\x01--bogus\0' >corpus/command_line/unknown
printf '\x01-h\0' >corpus/command_line/help
printf '\x0a--json\0-l\0lAUAAMM=\nQQ\n' >corpus/command_line/json_lines

# Text forms: a float64, a float32, a tick count and a date, little-endian.
record() { echo -n "$2" | xxd -r -p >"corpus/text_forms/$1"; }
record switch_points '0080e03779c3414320bcbe4c000000000000008000d82c1283380000'
record first_beyond '00a0d88557347643286b6e4effffffffffffff7f0000000000000000'
record rounding '343333333333d33fabaaaa3e2a00000000000000ffb34ce4fa1e0100'
record extremes 'ffffffffffffef7fffff7f7f00c0692ac9000000ffd72c1283380000'
record smallest '0100000000000000a379eb4cffffffffffffffff7b4012e20e3a0000'
record small_plain '2d431cebe2361a3f17b7d138393000000000000000b8d3ac60390000'
record small_scientific 'f168e388b5f8e43eacc527370068c4610800000000e805f081360000'
record signed_zero_nan '00000000000000800000c07f8096980000000000ffe3c76e3f3c0000'
record infinity_negative '000000000000f0ff000070c2ff3f96d536ffffffff6366f192380000'

# HAR exports: the browser's recording, and small ones with broken messages,
# a byte order mark before a fault, and escapes.
mkdir -p corpus/har
cp ../tests/process/har/browser.har corpus/har/browser
printf '{"log":{"entries":[{"request":{"url":"ws://h/"},"_webSocketMessages":[{"type":"send","time":1.5,"opcode":2,"data":"lAUAAMM="},{"type":"receive","time":2,"opcode":1,"data":"hi"}]}]}}' >corpus/har/minimal
printf '{"log":{"entries":[{"_webSocketMessages":[{"type":"send","opcode":2},3,{"type":"x","time":"1","opcode":2,"data":"!"}],"request":{"url":"u"}}]}}' >corpus/har/broken_messages
printf '\xEF\xBB\xBF{"log":{"entries":[{"request":{"url":"u"},"_webSocketMessages":[{"type":"receive","time":1e300,"opcode":2.0,"data":"lP8qAs8ABgokGCAiQA=="}]},[]]}}' >corpus/har/bom_fault
printf '{"log":{"entries":[{"request":{"url":"\\u00e9\\"\\u0000"},"_webSocketMessages":[{"type":"send","time":0,"opcode":2,"data":"lAUA\\u0041MM="}]}],"x":[[[[{}]]]]}}' >corpus/har/escapes
printf '{"log":{"entries":[]},"x":"\xF3' >corpus/har/ends_inside_utf8
printf '{"log":{"entries":[{"_webSocke\x1ctMessages":[]}]}}' >corpus/har/raw_control_in_key
# Captures: the small fixtures of the capture route, each a case of its own.
for fixture in big_endian lost_segment snap_length ipv6_loopback reordered_retransmitted split_and_joined \
  tls_and_other cut_short websocket_ethernet; do
  cp "../tests/fixtures/capture/$fixture.pcap" "corpus/capture/$fixture"
done
cp ../tests/fixtures/capture/two_interfaces.pcapng corpus/capture/two_interfaces

# JSON Lines for --encode, as --json writes them and as written by hand.
cp ../tests/process/peers/hand_written.jsonl corpus/encode/hand_written
cat >corpus/encode/two_updates <<'EOF'
{"kind":"update","topic":5,"timestamp":"00:00:00","ticks":0,"code":0,"type":"boolean","value":true}
{"kind":"update","topic":6,"timestamp":"00:00:01","ticks":10000000,"code":4,"type":"str","value":"hello"}
EOF
cat >corpus/encode/rtt_response <<'EOF'
{"kind":"rtt response","topic":-1,"timestamp":"00:00:00.0000042","ticks":42,"code":2,"type":"int","value":1700000000123456,"date":"2023-11-14T22:13:20.123Z"}
EOF
cat >corpus/encode/raw_map <<'EOF'
{"kind":"update","topic":7,"timestamp":"00:00:02","ticks":20000000,"code":5,"type":"raw","value":{"speed":1.5,"tags":["a","b"],"ok":null}}
EOF
cat >corpus/encode/lines_with_errors <<'EOF'
{"line":1,"kind":"update","topic":5,"timestamp":"00:00:00","ticks":0,"code":0,"type":"boolean","value":true}
{"line":2,"kind":"update","topic":5,"timestamp":"00:00:00","ticks":0,"code":19,"type":"float32 array","value":[0.1,-0.0,16777216.0]}
{"line":4,"kind":"error","message":"Expected array of length 4, got 3","offset":1}
EOF
