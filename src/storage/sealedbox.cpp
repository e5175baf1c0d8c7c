// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/sealedbox.h"

#include "core/ownfile.h"
#include "core/posixfile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <array>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char KeyFileName[] = "secret.key";

// The key, wiped when it goes out of scope.
struct SecretKey
{
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes{};
    SecretKey() = default;
    SecretKey(const SecretKey &) = delete;
    SecretKey &operator=(const SecretKey &) = delete;
    ~SecretKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

// A byte buffer wiped when it goes out of scope.
struct WipedBytes
{
    QByteArray bytes;
    explicit WipedBytes(QByteArray b) : bytes(std::move(b)) {}
    WipedBytes(const WipedBytes &) = delete;
    WipedBytes &operator=(const WipedBytes &) = delete;
    ~WipedBytes()
    {
        // A buffer shared with another owner is not ours to wipe.
        if (!bytes.isEmpty() && bytes.isDetached())
            sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
};

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

enum class KeyState { Read, Missing, Unusable };

KeyState readKey(const QString &path, SecretKey &key)
{
    const QByteArray name = QFile::encodeName(path);
    const FileDescriptor file = FileDescriptor::Open(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (!file.isOpen())
        return errno == ENOENT ? KeyState::Missing : KeyState::Unusable;
    struct stat info{};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != off_t(key.bytes.size()))
        return KeyState::Unusable;
    // A key someone made readable to others is closed again.
    if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid())
        ::fchmod(file.get(), S_IRUSR | S_IWUSR);
    if (ReadUpTo(file.get(), key.bytes.data(), key.bytes.size()) != key.bytes.size())
        return KeyState::Unusable;
    return KeyState::Read;
}

// Makes a new key file in one step: the key goes to a temporary file that is
// 0600 from its creation (mkstemp), then takes the key file's name. Where no
// key file exists yet, link() gives the name only if nobody else took it
// meanwhile; an unusable old one is replaced.
bool createKey(const QString &path, bool replace, SecretKey &key)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!MakePrivateFolder(folder))
        return false;
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const FileDescriptor file(::mkstemp(temporary.data()));
    if (!file.isOpen())
        return false;
    crypto_secretbox_keygen(key.bytes.data());
    const QByteArray name = QFile::encodeName(path);
    bool stored = ::fchmod(file.get(), S_IRUSR | S_IWUSR) == 0 && WriteAll(file.get(), key.bytes.data(), key.bytes.size())
        && ::fsync(file.get()) == 0;
    if (stored && replace) {
        stored = ::rename(temporary.constData(), name.constData()) == 0;
        if (!stored)
            ::unlink(temporary.constData());
        return stored;
    }
    if (stored && ::link(temporary.constData(), name.constData()) != 0) {
        // Another start made the key first: use that one.
        stored = errno == EEXIST && readKey(path, key) == KeyState::Read;
    }
    ::unlink(temporary.constData());
    return stored;
}

} // namespace

SealedBox::SealedBox(QString path) : keyFilePath(std::move(path)) {}

QString SealedBox::defaultKeyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/')
        + QLatin1String(KeyFileName);
}

std::optional<QString> SealedBox::seal(const QString &password) const
{
    SecretKey key;
    const KeyState state = readKey(keyFilePath, key);
    if (!sodiumReady() || (state != KeyState::Read && !createKey(keyFilePath, state == KeyState::Unusable, key)))
        return std::nullopt;

    const WipedBytes plain(password.toUtf8());
    QByteArray box(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.bytes.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.bytes.constData()),
                          size_t(plain.bytes.size()), nonce, key.bytes.data());
    return QString::fromLatin1(box.toBase64());
}

std::optional<QString> SealedBox::open(const QString &sealed) const
{
    const auto decoded =
        QByteArray::fromBase64Encoding(sealed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || decoded.decoded.size() < overhead || !sodiumReady())
        return std::nullopt;
    SecretKey key;
    if (readKey(keyFilePath, key) != KeyState::Read)
        return std::nullopt;

    const auto *nonce = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    WipedBytes plain(QByteArray(decoded.decoded.size() - overhead, '\0'));
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.bytes.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(decoded.decoded.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   key.bytes.data())
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain.bytes);
}
