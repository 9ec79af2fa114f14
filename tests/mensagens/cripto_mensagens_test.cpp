/*
 * Checks three things kept by the messaging layer: sealed local columns, envelopes from the
 * server, and the 32-byte secret of the device. The crypto tests call CriptoMensagens directly and
 * feed it values that were damaged by hand or sealed by a small sealer that plays the server's
 * side. The secret tests share a fixture with an in-memory secret store, whose reads and writes
 * can be made to fail, and a temporary folder for the fallback file. A wrong key or damaged bytes
 * in a column open to an empty text, while a bad envelope throws.
 */
#include "core/app_state/servicos.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/banco/cripto_mensagens.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/cifra.h"
#include "core/portas/chaves_da_fila.h"
#include "data/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

const QByteArray kChave(32, '\x07');
// Same length as kChave but another value, so a failure to open comes from the key itself and not
// from a bad key size.
const QByteArray kOutraChave(32, '\x08');

// An envelope as the server seals it: an ephemeral X25519 key, HKDF-SHA-256 with the salt and
// the "label|device" info, AES-256-GCM with the device id as associated data.
QString selarEnvelope(const QByteArray& publicaDoAparelho, const QString& aparelho, const QByteArray& claro,
                      QByteArray efemera = {}) {
    if (efemera.isEmpty()) efemera = cifra::aleatorios(32);
    const QByteArray publica = ChavesDaFila::publicaX25519(efemera);
    // X25519 gives both sides the same secret: the ephemeral private key with the device's public
    // key here, the device's secret with the ephemeral public key when the envelope is opened.
    // That is why the public half must travel in the envelope.
    const QByteArray compartilhado = ChavesDaFila::x25519(efemera, publicaDoAparelho);
    const QByteArray chave = ChavesDaFila::hkdfSha256(compartilhado, "quabix-tolverund/v2",
                                                      "lumora-mensagens-evento/v1|" + aparelho.toUtf8(), 32);
    const QByteArray nonce = cifra::aleatorios(12);
    // Layout before base64: 32 bytes of ephemeral public key, 12 of nonce, then the ciphertext
    // with its 16-byte tag. An empty text therefore makes 60 bytes, the smallest envelope
    // possible.
    return ChavesDaFila::b64(publica + nonce + cifra::selarAesGcm(chave, nonce, aparelho.toUtf8(), claro));
}

// Demands the same exception text whatever the cause, so the caller learns nothing about which
// step refused. An exception of another type is not caught here and fails the test that called it.
template <typename F> void esperarEnvelopeInvalido(F&& f) {
    try {
        f();
        ADD_FAILURE() << "o envelope abriu";
    } catch (const EnvelopeInvalido& e) {
        EXPECT_STREQ(e.what(), "envelope cifrado inválido");
    }
}

} // namespace

TEST(CriptoMensagens, SealedColumnsOpenOnlyWithTheirKey) {
    // Empty text is a case of its own: it seals to an empty string and opens back to one, with no
    // nonce or tag stored.
    EXPECT_EQ(aguardar(CriptoMensagens::selarLocal(kChave, {})), QString());
    EXPECT_EQ(aguardar(CriptoMensagens::abrirLocal(kChave, {})), QString());

    const QString texto = u"Olá, 😀 pedido nº 42"_s;
    const QString a = aguardar(CriptoMensagens::selarLocal(kChave, texto));
    const QString b = aguardar(CriptoMensagens::selarLocal(kChave, texto));
    // Each sealing draws a new nonce, so equal texts cannot be recognised by comparing columns.
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(u'='));
    // The size counts UTF-8 bytes, not QString units. This text has 20 units but 24 bytes (á and º
    // take 2, the emoji 4), so the value holds 12 + 24 + 16 = 52 bytes.
    EXPECT_EQ(ChavesDaFila::deB64(a).size(), 12 + texto.toUtf8().size() + 16);
    EXPECT_EQ(aguardar(CriptoMensagens::abrirLocal(kChave, a)), texto);
    EXPECT_EQ(aguardar(CriptoMensagens::abrirLocal(kChave, b)), texto);
    EXPECT_EQ(aguardar(CriptoMensagens::abrirLocal(kOutraChave, a)), QString());

    // Padded and unpadded text open alike.
    QString comIguais = a;
    // 52 bytes make 70 base64 characters without padding, so the loop adds two signs to reach 72.
    while (comIguais.size() % 4)
        comIguais += u'=';
    EXPECT_EQ(aguardar(CriptoMensagens::abrirLocal(kChave, comIguais)), texto);
}

TEST(CriptoMensagens, DamagedSealedValuesOpenToNothing) {
    const QString a = aguardar(CriptoMensagens::selarLocal(kChave, u"segredo"_s));
    // The text has 7 bytes, so the value has 12 + 7 + 16 = 35. Index 0 falls in the nonce, 13 in
    // the ciphertext (12 to 18) and 34 in the tag.
    QByteArray bytes = ChavesDaFila::deB64(a);
    // One flipped bit anywhere: nonce, ciphertext or tag.
    for (const qsizetype i : {qsizetype(0), qsizetype(13), bytes.size() - 1}) {
        QByteArray b = bytes;
        b[i] = char(b[i] ^ 0x01);
        EXPECT_EQ(aguardar(CriptoMensagens::abrirLocal(kChave, ChavesDaFila::b64(b))), QString()) << i;
    }
    // Truncated to 27 bytes: shorter than nonce and tag, nothing is decrypted.
    EXPECT_EQ(aguardar(CriptoMensagens::abrirLocal(kChave, ChavesDaFila::b64(bytes.left(27)))), QString());
    // 34 bytes still have room for a nonce and a tag, so this one gets past a length check and
    // must fail on authentication.
    EXPECT_EQ(aguardar(CriptoMensagens::abrirLocal(kChave, ChavesDaFila::b64(bytes.left(bytes.size() - 1)))),
              QString());
    // Bytes that are not UTF-8 once opened.
    const QByteArray nonce(12, '\x01');
    // Sealed with the right key, so the tag is correct and the only thing left to refuse is the
    // decoded text: the byte 0xff never occurs in UTF-8.
    const QString naoUtf8 = ChavesDaFila::b64(nonce + cifra::selarAesGcm(kChave, nonce, {}, "\xff\xfe"));
    EXPECT_EQ(aguardar(CriptoMensagens::abrirLocal(kChave, naoUtf8)), QString());
    // Text that is not base64url at all is a format error.
    EXPECT_THROW(aguardar(CriptoMensagens::abrirLocal(kChave, u"não é base64!"_s)), json::ErroDeFormato);
}

TEST(CriptoMensagens, EnvelopeOpensOnlyForItsDevice) {
    const QByteArray segredo = cifra::aleatorios(32);
    const QByteArray publica = aguardar(CriptoMensagens::publicaDe(segredo));
    ASSERT_EQ(publica.size(), 32);
    const QString envelope = selarEnvelope(publica, u"aparelho-1"_s, R"({"t":"msg","id":"w1","texto":"oi"})");
    const Json evento = aguardar(CriptoMensagens::abrirEnvelope(u"aparelho-1"_s, envelope, segredo));
    EXPECT_EQ(evento["texto"], "oi");

    // The same key pair under another device id: both the HKDF info and the associated data differ.
    esperarEnvelopeInvalido(
        [&] { aguardar(CriptoMensagens::abrirEnvelope(u"aparelho-2"_s, envelope, segredo)); });
    esperarEnvelopeInvalido(
        [&] { aguardar(CriptoMensagens::abrirEnvelope(u"aparelho-1"_s, envelope, cifra::aleatorios(32))); });
    // A replayed envelope opens again: the store's unique message ids turn the repeat into nothing.
    EXPECT_EQ(aguardar(CriptoMensagens::abrirEnvelope(u"aparelho-1"_s, envelope, segredo)), evento);
}

TEST(CriptoMensagens, MalformedEnvelopesAreInvalid) {
    const QByteArray segredo = cifra::aleatorios(32);
    const QByteArray publica = aguardar(CriptoMensagens::publicaDe(segredo));
    const auto abrir = [&](const QString& envelope) {
        esperarEnvelopeInvalido([&] { aguardar(CriptoMensagens::abrirEnvelope(u"a"_s, envelope, segredo)); });
    };
    // One byte less than the 60 of an envelope with empty text.
    abrir(ChavesDaFila::b64(cifra::aleatorios(59)));
    abrir(u"%%%"_s);
    // From here the envelopes are sealed correctly and decrypt. What must be refused is the
    // content: JSON that is not an object, broken JSON, bytes that are not UTF-8 and very deep
    // nesting.
    abrir(selarEnvelope(publica, u"a"_s, "[1,2,3]"));
    abrir(selarEnvelope(publica, u"a"_s, "\"texto\""));
    abrir(selarEnvelope(publica, u"a"_s, "{não é json"));
    abrir(selarEnvelope(publica, u"a"_s, "{\"t\":\"\xff\"}"));
    abrir(selarEnvelope(publica, u"a"_s, QByteArray(200, '[') + QByteArray(200, ']')));
    // A one-time key of zeros makes an all-zero shared secret.
    QByteArray bytes = ChavesDaFila::deB64(selarEnvelope(publica, u"a"_s, "{}"));
    // Only the first 32 bytes, the ephemeral public key, are replaced; nonce, ciphertext and tag
    // stay as sealed.
    bytes.replace(0, 32, QByteArray(32, '\0'));
    abrir(ChavesDaFila::b64(bytes));
    // A flipped bit of the tag.
    bytes = ChavesDaFila::deB64(selarEnvelope(publica, u"a"_s, "{}"));
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x80);
    abrir(ChavesDaFila::b64(bytes));
    // A huge text is refused before it is decoded.
    abrir(QString(CriptoMensagens::kMaximoDoEnvelope + 4, u'A'));
}

// ---- The secret keeper

namespace {

// Each test gets a newly opened test store and its own temporary folder. The file path lies in a
// subfolder that does not exist yet, so whoever writes the file must create the folder first.
class SegredoDoAparelho : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        ASSERT_TRUE(pasta.isValid());
        arquivo = QDir(pasta.path()).filePath(u"sub/n.chave"_s);
    }
    // The cast holds only because SetUp opened the test store, which keeps its secrets in a
    // CofreNaMemoria. Calling this with another kind of store would be undefined behaviour.
    apoio::CofreNaMemoria& cofre() { return static_cast<apoio::CofreNaMemoria&>(servicos::store().cofre()); }
    // Goes through the whole keeper on each call, so a second call shows what was really kept and
    // not a value remembered by the fixture.
    QByteArray pedir(bool permitirNovo = true) {
        return aguardar(
            banco_mensagens::segredo32DoAparelho(servicos::store(), u"segredo_x"_s, arquivo, permitirNovo));
    }
    void escreverArquivo(const QByteArray& conteudo) {
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    QTemporaryDir pasta;
    QString arquivo;
};

} // namespace

TEST_F(SegredoDoAparelho, KeptInTheSecretStoreAndGivenBackTheSame) {
    const QByteArray a = pedir();
    EXPECT_EQ(a.size(), 32);
    EXPECT_EQ(cofre().itens.value(u"segredo_x"_s), ChavesDaFila::b64(a));
    EXPECT_FALSE(QFile::exists(arquivo));
    // The second call must read the kept value; a newly drawn one would make everything sealed
    // under the first unreadable.
    EXPECT_EQ(pedir(), a);
}

TEST_F(SegredoDoAparelho, UnavailableStoreUsesAValidFileElseFails) {
    cofre().falharLeituras = true;
    cofre().falharGravacoes = true;
    try {
        pedir();
        ADD_FAILURE() << "deu um segredo sem cofre nem arquivo";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"cofre do sistema indisponível agora"_s);
    }
    EXPECT_FALSE(QFile::exists(arquivo)); // no new key behind a store that could not be read

    const QByteArray segredo = cifra::aleatorios(32);
    // The line break at the end checks that a file with surrounding white space is still accepted.
    escreverArquivo(ChavesDaFila::b64(segredo).toUtf8() + "\n");
    EXPECT_EQ(pedir(), segredo);
}

TEST_F(SegredoDoAparelho, FallbackFileIsBornPrivateAndMovesIntoTheStoreLater) {
    // Reads still work and find nothing, so it is certain that no secret exists and a new one may
    // be drawn. Only keeping it fails, which sends it to the file.
    cofre().falharGravacoes = true;
    const QByteArray a = pedir();
    ASSERT_TRUE(QFile::exists(arquivo));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ChavesDaFila::b64(a).toUtf8());
    f.close();
    EXPECT_TRUE(cofre().itens.isEmpty());

    // The secret store works again: the secret moves there and the file goes.
    cofre().falharGravacoes = false;
    EXPECT_EQ(pedir(), a);
    EXPECT_EQ(cofre().itens.value(u"segredo_x"_s), ChavesDaFila::b64(a));
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(pedir(), a);
}

TEST_F(SegredoDoAparelho, NoSecretServiceAtAllTakesTheFilePath) {
    cofre().falharLeituras = true;
    cofre().falharGravacoes = true;
    // With this cause a failed read means there is no secret service at all, not one that is
    // unavailable for now. No older secret can be hidden behind it, so a new one may be created in
    // the file.
    cofre().causaDaFalha = CofreIndisponivel::Causa::ausente;
    const QByteArray a = pedir();
    EXPECT_EQ(a.size(), 32);
    EXPECT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(pedir(), a);
}

TEST_F(SegredoDoAparelho, AnUnreadableKeptSecretIsReplacedOnlyWhenAllowed) {
    // Decodes well but to 16 bytes instead of 32, so it is present and yet unusable.
    cofre().itens.insert(u"segredo_x"_s, ChavesDaFila::b64(QByteArray(16, 'k')));
    EXPECT_THROW(pedir(false), ChaveDasMensagensIlegivel);
    // The refused call must leave the old value in place, since it may be the only trace of the
    // key that sealed existing data.
    EXPECT_EQ(cofre().itens.value(u"segredo_x"_s), ChavesDaFila::b64(QByteArray(16, 'k')));
    const QByteArray novo = pedir();
    EXPECT_EQ(novo.size(), 32);
    EXPECT_EQ(cofre().itens.value(u"segredo_x"_s), ChavesDaFila::b64(novo));
}

TEST_F(SegredoDoAparelho, FallbackFileThatIsALinkOrAFifoIsNotRead) {
    cofre().falharLeituras = true;
    const QByteArray segredo = cifra::aleatorios(32);
    const QString alvo = QDir(pasta.path()).filePath(u"alvo"_s);
    {
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ChavesDaFila::b64(segredo).toUtf8());
    }
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    ASSERT_TRUE(QFile::link(alvo, arquivo));
    EXPECT_THROW(pedir(), std::runtime_error);
    QFile::remove(arquivo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(arquivo).constData(), 0600), 0);
    EXPECT_THROW(pedir(), std::runtime_error); // returns at once: a FIFO is never opened for reading
    QFile::remove(arquivo);
    // A regular file this time, 1,048,576 valid base64 characters long, far beyond what a 32-byte
    // secret takes.
    escreverArquivo(QByteArray(1 << 20, 'A'));
    EXPECT_THROW(pedir(), std::runtime_error);
}
