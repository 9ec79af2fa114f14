// Queue keys: base64url, the X25519 and HKDF primitives against their published vectors,
// public-key digests and the sealed key envelope with every check of its scope.

#include "core/portas/chaves_da_fila.h"

#include "apoio/tarefa.h"
#include "core/base/cifra.h"
#include "core/base/relogio.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// fromHex skips characters that are not hex digits instead of failing, so a typo in a vector shows
// up as a failed comparison, not as an error here.
QByteArray hex(const char* texto) {
    return QByteArray::fromHex(texto);
}

// The manual clock is installed before each test and removed after it, so expiry is judged against
// kAgora and not the machine's time. Sealing and opening take no time argument, and a scope built
// from kAgora would be long expired or far in the future under a real clock.
class Chaves : public ::testing::Test {
protected:
    void SetUp() override { relogio::RelogioManual::instalar(kAgora); }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }

    static constexpr qint64 kAgora = 1'750'000'000'000;

    ParDeChavesDaFila par() { return apoio::aguardar(ChavesDaFila::novoPar()); }
    // The scope names its recipient through the digest of the public key, so it fits only the pair
    // passed in. It expires one minute after kAgora, at 1750000060000, the number the fixed
    // envelope test spells out in its authentication text.
    EscopoDaChaveDaFila escopoPara(const ParDeChavesDaFila& destino) {
        return EscopoDaChaveDaFila{u"conta-1"_s,    u"aparelho-2"_s,
                                   u"conversa-3"_s, u"pair-" + QString(32, u'a'),
                                   kAgora + 60'000, ChavesDaFila::digestPublica(destino.publica)};
    }
    // True only when the call throws ChaveDaFilaInvalida with exactly this text, so every refusal
    // tested here has to look the same whichever check failed. Other exception types are not
    // caught and fail the test by themselves.
    static bool invalida(const std::function<void()>& f) {
        try {
            f();
        } catch (const ChaveDaFilaInvalida& e) {
            return QString::fromUtf8(e.what()) == u"envelope de chave da fila inválido"_s;
        }
        return false;
    }
    // Forty characters lie inside the accepted 32 to 512. The fixed envelope at the end of the
    // file opens to this same text, so changing it breaks that test.
    const QString segredo = QString(40, u's');
};

TEST_F(Chaves, Base64urlSemPreenchimentoELeituraEstrita) {
    const QByteArray bytes = hex("fbff00fe10");
    // Three bytes fb fb fb split into the six-bit values 62, 63, 47 and 59. The first two are the
    // ones standard base64 writes as + and /, so this input shows that the URL alphabet is used.
    // The 32 bytes need 43 characters, and the 44th would be padding.
    QByteArray trinta(32, '\xfb');
    const QString texto = ChavesDaFila::b64(trinta);
    EXPECT_EQ(texto.size(), 43);
    EXPECT_FALSE(texto.contains(u'='));
    EXPECT_FALSE(texto.contains(u'+') || texto.contains(u'/'));
    EXPECT_EQ(ChavesDaFila::deB64(texto), trinta);
    // Padding is never written but is accepted on reading when it is right: 43 characters and one
    // = make a multiple of four.
    EXPECT_EQ(ChavesDaFila::deB64(texto + u'='), trinta);
    EXPECT_EQ(ChavesDaFila::deB64(ChavesDaFila::b64(bytes)), bytes);
    EXPECT_EQ(ChavesDaFila::b64({}), QString());
    // The empty text is refused on reading although writing no bytes produces it. The others are
    // the two standard-alphabet characters, padding in the middle, too much padding, a lone fifth
    // character whose six bits cannot fill a byte, and padding after a complete group.
    for (const QString& ruim : {u""_s, u"ab+c"_s, u"ab/c"_s, u"a=bc"_s, u"abc==="_s, u"abcde"_s, u"abcd="_s})
        EXPECT_TRUE(invalida([&] { ChavesDaFila::deB64(ruim); })) << ruim.toStdString();
}

TEST_F(Chaves, PrimitivasConferemComOsVetoresPublicados) {
    // RFC 7748, section 6.1.
    const QByteArray a = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const QByteArray b = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    EXPECT_EQ(ChavesDaFila::publicaX25519(a).toHex(),
              "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(apoio::aguardar(ChavesDaFila::publicaDe(b)).toHex(),
              "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    // Already hex text, unlike the keys above, because it is compared with toHex(). Both sides
    // must reach it from their own private key and the other's public one.
    const QByteArray comum = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
    EXPECT_EQ(ChavesDaFila::x25519(a, ChavesDaFila::publicaX25519(b)).toHex(), comum);
    EXPECT_EQ(ChavesDaFila::x25519(b, ChavesDaFila::publicaX25519(a)).toHex(), comum);
    // RFC 5869, test case 1.
    EXPECT_EQ(ChavesDaFila::hkdfSha256(hex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"),
                                       hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42)
                  .toHex(),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    // A low-order public key gives an all-zero secret, which is refused.
    EXPECT_TRUE(invalida([&] { ChavesDaFila::x25519(a, QByteArray(32, '\0')); }));
}

TEST_F(Chaves, DigestDaPublicaRecusaTamanhosErradosEZeros) {
    const ParDeChavesDaFila p = par();
    EXPECT_EQ(ChavesDaFila::digestPublica(p.publica).size(), 64);
    // The first value has the right length and fails only for being all zeros; the other two miss
    // 32 bytes by one on either side.
    for (const QByteArray& ruim : {QByteArray(32, '\0'), QByteArray(31, '\x01'), QByteArray(33, '\x01')})
        EXPECT_TRUE(invalida([&] { ChavesDaFila::digestPublica(ruim); }));
    // 43 characters are 32 bytes in base64url without padding.
    EXPECT_EQ(ChavesDaFila::novoSegredo().size(), 43);
    EXPECT_NE(ChavesDaFila::novoSegredo(), ChavesDaFila::novoSegredo());
}

// The fingerprint two devices compare: fixed for a key (computed apart from this code), other
// for another key, and nothing for a text that is no key.
TEST_F(Chaves, ImpressaoDaChaveDeConteudo) {
    const QString chave = ChavesDaFila::b64(QByteArray(32, '\x07'));
    EXPECT_EQ(ChavesDaFila::impressaoDoConteudo(chave), u"1804 3A27 AC9D DD67 6A0A"_s);
    // The padded spelling names the same bytes, so two devices holding the same key see the same
    // fingerprint however it was written.
    EXPECT_EQ(ChavesDaFila::impressaoDoConteudo(chave + u'='), u"1804 3A27 AC9D DD67 6A0A"_s);
    EXPECT_NE(ChavesDaFila::impressaoDoConteudo(ChavesDaFila::b64(QByteArray(32, '\x08'))),
              ChavesDaFila::impressaoDoConteudo(chave));
    const QString nova = ChavesDaFila::novoSegredo();
    const QString impressao = ChavesDaFila::impressaoDoConteudo(nova);
    // Five groups of four characters and the four spaces between them.
    EXPECT_EQ(impressao.size(), 24);
    // mid(5, 4) steps over the space to the second group. Both groups must turn up in the key to
    // fail, since a single group of four could occur in a random key by chance.
    EXPECT_FALSE(nova.contains(impressao.left(4)) && nova.contains(impressao.mid(5, 4)));
    // Here a bad key yields an empty string and no exception, unlike deB64 and digestPublica.
    // Well-formed base64url of 31 or 33 bytes counts as no key too.
    for (const QString& ruim : {u""_s, u"nao+e+chave"_s, ChavesDaFila::b64(QByteArray(31, '\x07')),
                                ChavesDaFila::b64(QByteArray(33, '\x07'))})
        EXPECT_EQ(ChavesDaFila::impressaoDoConteudo(ruim), QString()) << ruim.toStdString();
}

TEST_F(Chaves, SelarEAbrirDevolvemOSegredoSoAoDestinoESobOMesmoEscopo) {
    const ParDeChavesDaFila destino = par();
    const ParDeChavesDaFila outro = par();
    const EscopoDaChaveDaFila escopo = escopoPara(destino);
    const Json envelope = apoio::aguardar(ChavesDaFila::selar(escopo, destino.publica, segredo));
    for (const char* chave : {"protocol", "account_id", "device_id", "conversation_id", "pairing_id",
                              "expires_at_ms", "public_key_digest", "envelope"})
        EXPECT_TRUE(envelope.contains(chave)) << chave;
    EXPECT_EQ(apoio::aguardar(ChavesDaFila::abrir(escopo, envelope, destino.privada)), segredo);
    // Fresh ephemeral key and nonce every time.
    const Json outraVez = apoio::aguardar(ChavesDaFila::selar(escopo, destino.publica, segredo));
    // Scope, recipient and secret are the same in both calls, so only what sealing draws afresh
    // can make the texts differ.
    EXPECT_NE(outraVez["envelope"], envelope["envelope"]);

    EXPECT_TRUE(invalida([&] { apoio::aguardar(ChavesDaFila::abrir(escopo, envelope, outro.privada)); }));
    // Any field of the scope changed: the received members no longer match, or (with the
    // members rewritten to match) the derivation and the associated data differ.
    const QList<std::function<void(EscopoDaChaveDaFila&)>> mudancas = {
        [](EscopoDaChaveDaFila& e) { e.conta = u"conta-x"_s; },
        [](EscopoDaChaveDaFila& e) { e.aparelho = u"aparelho-x"_s; },
        [](EscopoDaChaveDaFila& e) { e.conversa = u"conversa-x"_s; },
        [](EscopoDaChaveDaFila& e) { e.pareamento = u"pair-" + QString(32, u'b'); },
        [](EscopoDaChaveDaFila& e) { e.validoAteMs += 1; },
    };
    for (const auto& mudar : mudancas) {
        EscopoDaChaveDaFila diferente = escopo;
        mudar(diferente);
        // The envelope still carries the original members, so the altered scope disagrees with
        // them.
        EXPECT_TRUE(
            invalida([&] { apoio::aguardar(ChavesDaFila::abrir(diferente, envelope, destino.privada)); }));
        Json reescrito = envelope;
        // Copying the altered scope's members over the envelope gets past that comparison, so the
        // refusal has to come from the decryption. The sealed text itself stays untouched.
        const Json membros = diferente.metadados();
        for (auto it = membros.begin(); it != membros.end(); ++it)
            reescrito[it.key()] = it.value();
        EXPECT_TRUE(
            invalida([&] { apoio::aguardar(ChavesDaFila::abrir(diferente, reescrito, destino.privada)); }));
    }
    Json semMembro = envelope;
    // The sealed text and the other members are still good; a missing member alone is enough for
    // refusal.
    semMembro.erase("pairing_id");
    EXPECT_TRUE(invalida([&] { apoio::aguardar(ChavesDaFila::abrir(escopo, semMembro, destino.privada)); }));
}

TEST_F(Chaves, LimitesDoEscopoDoSegredoEDoEnvelope) {
    const ParDeChavesDaFila destino = par();
    EscopoDaChaveDaFila escopo = escopoPara(destino);
    struct Validade {
        qint64 validoAte;
        bool aceita;
    };
    // The longest validity is inclusive and one millisecond more is refused. A scope that expires
    // exactly now already counts as expired.
    for (const Validade& v :
         {Validade{kAgora + ChavesDaFila::kValidadeMaximaMs, true},
          Validade{kAgora + ChavesDaFila::kValidadeMaximaMs + 1, false}, Validade{kAgora, false}}) {
        escopo.validoAteMs = v.validoAte;
        EXPECT_EQ(!invalida([&] { escopo.validarParaTeste(kAgora); }), v.aceita) << v.validoAte - kAgora;
    }
    // The loop left an expired time in the scope, so it is rebuilt before the identifier checks,
    // which would otherwise fail for the wrong reason.
    escopo = escopoPara(destino);
    // 151 characters is one over the limit, and the 150 tried below pass. Control characters and
    // an empty identifier are refused as well.
    for (const QString& id : {QString(151, u'x'), u"com\ttab"_s, u"com\nlinha"_s, QString()}) {
        EscopoDaChaveDaFila e = escopo;
        e.conversa = id;
        EXPECT_TRUE(invalida([&] { e.validarParaTeste(kAgora); }));
    }
    EscopoDaChaveDaFila longo = escopo;
    longo.conversa = QString(150, u'x');
    EXPECT_FALSE(invalida([&] { longo.validarParaTeste(kAgora); }));
    EscopoDaChaveDaFila digestRuim = escopo;
    // The same digits in upper case: the digest is accepted only in lower case.
    digestRuim.digestDaChave = digestRuim.digestDaChave.toUpper();
    EXPECT_TRUE(invalida([&] { digestRuim.validarParaTeste(kAgora); }));

    for (int tamanho : {32, 512})
        EXPECT_FALSE(invalida(
            [&] { apoio::aguardar(ChavesDaFila::selar(escopo, destino.publica, QString(tamanho, u'k'))); }));
    for (int tamanho : {31, 513})
        EXPECT_TRUE(invalida(
            [&] { apoio::aguardar(ChavesDaFila::selar(escopo, destino.publica, QString(tamanho, u'k'))); }));
    // Sealed for a key whose digest the scope does not name.
    EXPECT_TRUE(invalida([&] { apoio::aguardar(ChavesDaFila::selar(escopo, par().publica, segredo)); }));

    Json envelope = apoio::aguardar(ChavesDaFila::selar(escopo, destino.publica, segredo));
    // Envelopes that would open but for their length: the plaintext carries trailing blanks
    // (still the same JSON object). 1,536 bytes are 2,048 characters; 1,537 bytes are 2,050.
    const ParDeChavesDaFila efemero = par();
    // Deriving the key from a known ephemeral pair lets the test seal an envelope by hand, with a
    // plaintext length that selar would not produce.
    const QByteArray chave =
        apoio::aguardar(ChavesDaFila::derivarParaTeste(efemero, destino.publica, escopo));
    const QByteArray claro =
        json::bytes(Json{{"domain", json::js(QString::fromUtf16(ChavesDaFila::kDominio))},
                         {"secret", json::js(segredo)}});
    for (const auto& [bytes, abre] : {std::pair{1'536, true}, std::pair{1'537, false}}) {
        const QByteArray nonce(12, '\x03');
        // The 60 bytes are the parts around the ciphertext: 32 of ephemeral public key, 12 of
        // nonce and 16 of GCM tag. For 1,536 bytes the padded plaintext is therefore 1,476 bytes.
        const QByteArray preenchido = claro + QByteArray(bytes - 60 - claro.size(), ' ');
        Json longo = envelope;
        longo["envelope"] = json::js(ChavesDaFila::b64(
            efemero.publica + nonce + cifra::selarAesGcm(chave, nonce, escopo.autenticacao(), preenchido)));
        // Checked first so that the result below is known to come from the intended length.
        ASSERT_EQ(json::qs(longo["envelope"]).size(), abre ? 2'048 : 2'050);
        if (abre)
            EXPECT_EQ(apoio::aguardar(ChavesDaFila::abrir(escopo, longo, destino.privada)), segredo);
        else
            EXPECT_TRUE(invalida([&] { apoio::aguardar(ChavesDaFila::abrir(escopo, longo, destino.privada)); }));
    }
    Json curto = envelope;
    // Exactly the 60 bytes of key, nonce and tag, which leaves no ciphertext at all.
    curto["envelope"] = json::js(ChavesDaFila::b64(QByteArray(60, '\x07')));
    EXPECT_TRUE(invalida([&] { apoio::aguardar(ChavesDaFila::abrir(escopo, curto, destino.privada)); }));
    // One flipped byte of the ciphertext fails the tag.
    QByteArray bytes = ChavesDaFila::deB64(json::qs(envelope["envelope"]));
    // The ciphertext starts at offset 44, after the key and the nonce, so offset 50 falls inside
    // it and leaves both of them intact.
    bytes[50] = char(bytes[50] ^ 1);
    Json adulterado = envelope;
    adulterado["envelope"] = json::js(ChavesDaFila::b64(bytes));
    EXPECT_TRUE(invalida([&] { apoio::aguardar(ChavesDaFila::abrir(escopo, adulterado, destino.privada)); }));
}

// A fixed envelope other clients seal: the RFC 7748 pair of section 6.1 (Alice's key as the
// sealer's ephemeral one, Bob's as the addressed device's), nonce 00..0b. Any change to the
// authentication text, the key derivation, the byte layout or the plaintext breaks it.
TEST_F(Chaves, EnvelopeFixoDeOutroCliente) {
    const QByteArray privadaDoDestino = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    const QByteArray publicaDoDestino = hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const EscopoDaChaveDaFila escopo{u"conta-1"_s,    u"aparelho-2"_s,
                                     u"conversa-3"_s, u"pair-" + QString(32, u'a'),
                                     kAgora + 60'000, ChavesDaFila::digestPublica(publicaDoDestino)};
    // The digest and the authentication text are compared before opening, so a mismatch in either
    // is reported on its own and not just as an envelope that fails to open.
    EXPECT_EQ(escopo.digestDaChave, u"f35e5616160a30bf3c6e79fa73c576d40205e8fc3ba4e1c6dcf93e6b98e857b4"_s);
    // The exact bytes matter, because they are the associated data of the encryption: a JSON array
    // in this order, without spaces, with the expiry as a bare number.
    EXPECT_EQ(escopo.autenticacao(),
              QByteArray(R"(["fenrik-wabdol-yusqe-mij/v4","conta-1","aparelho-2","conversa-3",)"
                         R"("pair-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",1750000060000,)"
                         R"("f35e5616160a30bf3c6e79fa73c576d40205e8fc3ba4e1c6dcf93e6b98e857b4"])"));
    Json recebido = escopo.metadados();
    recebido["envelope"] =
        "hSDwCYkwp1R0i33ctD73Wg2_Og0mOBr066SpjqqbTmoAAQIDBAUGBwgJCgu_mHBIirP7Uo_fE25jyWZWP53Nqh9EBzy6xvIH4vLqOgvl"
        "avc42tqDgxT5l-c8NdEtoEgI-qgCUPWqJQ_wxHrVj5Eb5hXAy6TT7_TI5QYyImkE1HHU0t8MGk_zXEaTKOqkD37qmC9QrBnwDQ";
    // Opens only while the clock stands before the expiry in the scope, which the fixture's fixed
    // time guarantees.
    EXPECT_EQ(apoio::aguardar(ChavesDaFila::abrir(escopo, recebido, privadaDoDestino)), segredo);
}

} // namespace
