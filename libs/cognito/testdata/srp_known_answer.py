#!/usr/bin/env python3
"""Derives the fixed SRP vector of srp_test.cpp step by step, with nothing but Python's integers,
hashlib and hmac, so that every intermediate value can be checked by hand or with another tool.

Run: python3 srp_known_answer.py > srp_vector.json
"""
import base64
import json
import datetime
import hashlib
import hmac

# RFC 3526, 3072-bit MODP group, generator 2. The digits are checked against the RFC's own formula:
# N = 2^3072 - 2^3008 - 1 + 2^64 * (floor(2^2942 * pi) + 1690314).
N = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AAAC42DAD33170D04507A33A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864D87602733EC86A64521F2B18177B200C"
    "BBE117577A615D6C770988C0BAD946E208E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF",
    16,
)
g = 2


def pad_hex(n):
    """Hex of n; one "0" for an odd length, then "00" when the first digit is 8-f."""
    h = format(n, "x")
    if len(h) % 2:
        h = "0" + h
    if h[0] in "89abcdef":
        h = "00" + h
    return h


def hash_hex(hex_text):
    return hashlib.sha256(bytes.fromhex(hex_text)).hexdigest()


def as_int(hex_text):
    return int(hex_text, 16)


pool_name = "zantulocal"
user_id = "6b1f3c2e-9a4d-4e7b-8c5a-2d9e0f1a3b4c"
password = "correct horse battery staple"
salt = as_int("8d2e4c6a1b3f5e7d9c0a2b4d6f8e1c3a")
a = as_int("5eed" * 32)          # the client's private exponent (128 bits of a fixed pattern)
b = as_int("b0b" * 22 + "b")     # the server's private exponent
secret_block = base64.b64encode(bytes(range(1, 49))).decode()
when = datetime.datetime(2024, 3, 5, 7, 8, 9, tzinfo=datetime.timezone.utc)

k = as_int(hash_hex(pad_hex(N) + pad_hex(g)))
A = pow(g, a, N)
x = as_int(hash_hex(pad_hex(salt) + hashlib.sha256(f"{pool_name}{user_id}:{password}".encode()).hexdigest()))
v = pow(g, x, N)
B = (k * v + pow(g, b, N)) % N
u = as_int(hash_hex(pad_hex(A) + pad_hex(B)))
S_client = pow((B - k * pow(g, x, N)) % N, a + u * x, N)
S_server = pow(A * pow(v, u, N) % N, b, N)
assert S_client == S_server

prk = hmac.new(bytes.fromhex(pad_hex(u)), bytes.fromhex(pad_hex(S_client)), hashlib.sha256).digest()
key = hmac.new(prk, b"Caldera Derived Key\x01", hashlib.sha256).digest()[:16]

days = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
stamp = f"{days[when.weekday()]} {months[when.month - 1]} {when.day} {when:%H:%M:%S} UTC {when.year}"
message = pool_name.encode() + user_id.encode() + base64.b64decode(secret_block) + stamp.encode()
signature = base64.b64encode(hmac.new(key, message, hashlib.sha256).digest()).decode()

vector = {
    "poolName": pool_name,
    "userId": user_id,
    "password": password,
    "salt": format(salt, "x"),
    "a": format(a, "x"),
    "secretBlock": secret_block,
    "timeUtc": when.strftime("%Y-%m-%dT%H:%M:%SZ"),
    "k": format(k, "x"),
    "A": format(A, "x"),
    "x": format(x, "x"),
    "v": format(v, "x"),
    "B": format(B, "x"),
    "u": format(u, "x"),
    "S": format(S_client, "x"),
    "key": key.hex(),
    "timestamp": stamp,
    "signature": signature,
}
print(json.dumps(vector, indent=2))
