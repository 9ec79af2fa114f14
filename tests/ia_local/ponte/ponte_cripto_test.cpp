/*
 * Checks key agreement, key derivation and sealing against published vectors, then one-off
 * envelopes, then sessions whose frames are counted. The session tests build two ends from the
 * same nonces and secret, seal on one end, catch the text in a callback and try to open it on the
 * other end. Each end keeps its own send and receive counters, so the order of seal and open calls
 * inside a test is part of what is being checked. Coroutines are driven to their end with
 * apoio::aguardar, which also brings out their exceptions.
 */
#include "ia_local/ponte/ponte_cripto.h"

#include "apoio/tarefa.h"
#include "core/base/cifra.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

struct DuasPontas {
    std::shared_ptr<SessaoCifrada> pc;
    std::shared_ptr<SessaoCifrada> celular;
};

// The two ends differ only in the last argument, true for the computer and false for the phone.
// Tests that rederive a session key by hand repeat these literals (32 bytes of 'k', 16 of 'c', 16
// of 's'), so a change here must be made there too.
DuasPontas sessoes(const QByteArray& segredo = QByteArray(32, 'k')) {
    const QByteArray nc(16, 'c'), ns(16, 's');
    return {apoio::aguardar(SessaoCifrada::criar(nc, ns, segredo, true)),
            apoio::aguardar(SessaoCifrada::criar(nc, ns, segredo, false))};
}

// The sealed text comes out only through the callback, so the wait must finish before saida is
// read. Each call uses up one send counter of the session, even if the frame is never opened.
QString selarNa(SessaoCifrada& s, Json objeto) {
    QString saida;
    apoio::aguardar(s.selarEEnviar(std::move(objeto), [&](const QString& t) { saida = t; }));
    return saida;
}

// Only PonteCifraErro counts as a refusal; any other exception escapes and fails the test. On
// refusal *objeto keeps its earlier value.
bool abreNa(SessaoCifrada& s, const QString& selado, Json* objeto = nullptr) {
    try {
        Json o = apoio::aguardar(s.abrir(selado));
        if (objeto) *objeto = o;
        return true;
    } catch (const PonteCifraErro&) {
        return false;
    }
}

} // namespace

TEST(PonteCripto, VetoresPublicadosDeX25519HkdfEGcm) {
    // RFC 7748, section 6.1.
    const QByteArray alicePrivada = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const QByteArray alicePublica = hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    const QByteArray bobPrivada = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    const QByteArray bobPublicaRfc = hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const QByteArray comum = hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_EQ(apoio::aguardar(PonteCripto::publicaDe(alicePrivada)), alicePublica);
    EXPECT_EQ(apoio::aguardar(PonteCripto::publicaDe(bobPrivada)), bobPublicaRfc);
    // The agreement is HKDF over the published shared secret, from either side.
    const QByteArray sal = "sal";
    // The raw shared secret is never compared directly: derivar must equal hkdf run on the
    // published secret with the same info and salt. This pins both the agreement and the way its
    // result is fed to HKDF.
    const QByteArray esperado = apoio::aguardar(PonteCripto::hkdf(comum, u"info"_s, sal));
    EXPECT_EQ(apoio::aguardar(PonteCripto::derivar(u"info"_s, alicePrivada, bobPublicaRfc, sal)), esperado);
    EXPECT_EQ(apoio::aguardar(PonteCripto::derivar(u"info"_s, bobPrivada, alicePublica, sal)), esperado);

    // RFC 5869, test case 3 (no salt, no info): the first 32 bytes of its output.
    EXPECT_EQ(apoio::aguardar(PonteCripto::hkdf(QByteArray(22, '\x0b'), QString(), QByteArray())),
              hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"));

    // The published GCM test cases 13 and 14 (AES-256, zero key and nonce).
    const QByteArray zero32(32, '\0'), zero12(12, '\0');
    // An empty plaintext yields the 16-byte tag alone. The next case seals 16 bytes and yields 32,
    // which fixes the output layout as ciphertext followed by tag.
    EXPECT_EQ(cifra::selarAesGcm(zero32, zero12, {}, {}), hex("530f8afbc74536b9a963b4f1c4cb738b"));
    EXPECT_EQ(cifra::selarAesGcm(zero32, zero12, {}, QByteArray(16, '\0')),
              hex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"));
}

TEST(PonteCripto, ChavesPublicasForaDoTamanhoOuDeOrdemBaixaSaoRecusadas) {
    const ParDaPonte par = apoio::aguardar(PonteCripto::novoPar());
    ASSERT_EQ(par.privada.size(), 32);
    ASSERT_EQ(par.publica.size(), 32);
    EXPECT_EQ(apoio::aguardar(PonteCripto::publicaDe(par.privada)), par.publica);
    // Lengths 31 and 33 sit on either side of the valid 32, so a check on only one bound would be
    // caught.
    const std::vector<QByteArray> ruins{QByteArray(31, '\x09'), QByteArray(33, '\x09'), QByteArray(),
                                        // Low-order points whose shared secret is all zeros.
                                        QByteArray(32, '\0'),
                                        hex("0100000000000000000000000000000000000000"
                                            "000000000000000000000000")};
    for (const QByteArray& publica : ruins) {
        try {
            apoio::aguardar(PonteCripto::derivar(u"x"_s, par.privada, publica, "s"));
            // Reached only if derivar returned a key. The failure is not fatal, so the remaining
            // keys are still tried.
            ADD_FAILURE() << "aceitou " << publica.toHex().constData();
        } catch (const PonteChaveInvalida& e) {
            EXPECT_STREQ(e.what(), "chave pública inválida");
        }
    }
}

TEST(PonteCripto, PareamentoEAparelhoDerivamOMesmoDosDoisLados) {
    const ParDaPonte pc = apoio::aguardar(PonteCripto::novoPar());
    const ParDaPonte celular = apoio::aguardar(PonteCripto::novoPar());
    const QByteArray s = PonteCripto::aleatorio(16);
    // Each side passes its own private key and the other's public key, while the two identifiers
    // and s stay in the same order on both sides.
    const QByteArray doCelular =
        apoio::aguardar(PonteCripto::chaveDoPareamento(u"ap1"_s, celular.privada, u"pc1"_s, pc.publica, s));
    EXPECT_EQ(
        apoio::aguardar(PonteCripto::chaveDoPareamento(u"ap1"_s, pc.privada, u"pc1"_s, celular.publica, s)),
        doCelular);
    // Another invitation secret, device or computer gives another key.
    EXPECT_NE(apoio::aguardar(PonteCripto::chaveDoPareamento(u"ap1"_s, pc.privada, u"pc1"_s, celular.publica,
                                                             PonteCripto::aleatorio(16))),
              doCelular);
    EXPECT_NE(
        apoio::aguardar(PonteCripto::chaveDoPareamento(u"ap2"_s, pc.privada, u"pc1"_s, celular.publica, s)),
        doCelular);
    const QByteArray segredo =
        apoio::aguardar(PonteCripto::segredoDoAparelho(u"ap1"_s, celular.privada, u"pc1"_s, pc.publica));
    EXPECT_EQ(
        apoio::aguardar(PonteCripto::segredoDoAparelho(u"ap1"_s, pc.privada, u"pc1"_s, celular.publica)),
        segredo);
    // The same key pairs and identifiers went into both derivations, so the long-lived secret must
    // not coincide with the pairing key.
    EXPECT_NE(segredo, doCelular);
    EXPECT_EQ(segredo.size(), 32);
}

TEST(PonteCripto, EnvelopeAbreSoComAChaveEOContextoCertos) {
    const QByteArray chave = PonteCripto::aleatorio(32);
    // The two contexts differ only in their label. The context is authenticated along with the
    // ciphertext, so an envelope made for one step cannot be opened as the other.
    const QString pareamento = PonteCripto::contexto(PonteCripto::kRotuloDoPareamento, u"pc"_s, u"ap"_s);
    const QString resposta = PonteCripto::contexto(PonteCripto::kRotuloDaResposta, u"pc"_s, u"ap"_s);
    const Json objeto = {{"nome", "Celular da Ana ✓"}, {"plat", "linux"}};
    const QString envelope = apoio::aguardar(PonteCripto::selar(chave, objeto, pareamento));
    EXPECT_EQ(apoio::aguardar(PonteCripto::abrir(chave, envelope, pareamento)), objeto);
    // Two seals of the same object differ (a fresh nonce each).
    EXPECT_NE(apoio::aguardar(PonteCripto::selar(chave, objeto, pareamento)), envelope);

    QByteArray alterado = ChavesDaFila::deB64(envelope);
    // The first 12 bytes are the nonce, so index 14 is the third byte of ciphertext. XOR with 1 is
    // certain to change it.
    alterado[14] = char(alterado[14] ^ 1);
    // Builds an envelope by hand as nonce, ciphertext and tag, with the right key and context.
    // Decryption therefore succeeds, and a refusal has to come from the check on the plaintext.
    const auto cifraSemJson = [&](const QByteArray& claro) {
        const QByteArray n(12, '\x01');
        return ChavesDaFila::b64(n + cifra::selarAesGcm(chave, n, pareamento.toUtf8(), claro));
    };
    struct Caso {
        const char* nome;
        QByteArray chave;
        QString envelope;
        QString contexto;
    };
    // The smallest possible envelope is 12 bytes of nonce plus 16 of tag, so 27 bytes is one
    // short, while 28 decrypts to an empty text that is not JSON. The byte 0xff never occurs in
    // valid UTF-8.
    const std::vector<Caso> casos{
        {"outro contexto", chave, envelope, resposta},
        {"outra chave", PonteCripto::aleatorio(32), envelope, pareamento},
        {"byte trocado", chave, ChavesDaFila::b64(alterado), pareamento},
        {"cortado", chave, envelope.left(envelope.size() - 4), pareamento},
        {"27 bytes", chave, ChavesDaFila::b64(QByteArray(27, '\x07')), pareamento},
        {"28 bytes sem texto", chave, cifraSemJson({}), pareamento},
        {"não é base64url", chave, u"@@@@"_s, pareamento},
        {"vazio", chave, QString(), pareamento},
        {"lista em vez de objeto", chave, cifraSemJson("[1,2]"), pareamento},
        {"UTF-8 malformado", chave, cifraSemJson("{\"a\":\"\xff\"}"), pareamento},
        {"JSON fundo demais", chave, cifraSemJson(QByteArray(200, '[') + QByteArray(200, ']')), pareamento},
    };
    ASSERT_EQ(ChavesDaFila::deB64(cifraSemJson({})).size(), 28);
    for (const Caso& c : casos) {
        EXPECT_THROW(apoio::aguardar(PonteCripto::abrir(c.chave, c.envelope, c.contexto)), PonteCifraErro)
            << c.nome;
    }
    // A sound object under the same sealing opens, so the cases above fail for their own reason.
    EXPECT_EQ(apoio::aguardar(PonteCripto::abrir(chave, cifraSemJson("{\"ok\":true}"), pareamento)),
              Json({{"ok", true}}));
}

TEST(SessaoCifrada, NonceLevaDirecaoEContadorEmBigEndian) {
    // Four bytes of direction and eight of counter make the 12-byte nonce. The second check uses a
    // different value in each counter byte, so a swapped byte order would show.
    EXPECT_EQ(SessaoCifrada::nonceParaTeste(1, 1), hex("000000010000000000000001"));
    EXPECT_EQ(SessaoCifrada::nonceParaTeste(2, 0x0102030405060708ULL), hex("000000020102030405060708"));
}

TEST(SessaoCifrada, QuadrosAbremSoNaOrdemENaDirecaoEmQueForamSelados) {
    auto [pc, celular] = sessoes();
    const QString q1 = selarNa(*pc, {{"op", "estado"}});
    const QString q2 = selarNa(*pc, {{"op", "pong"}});
    const QString q3 = selarNa(*pc, {{"op", "fim"}, {"id", "a"}});
    // The counter advances before use: the first frame is sealed under 1, not 0.
    EXPECT_EQ(pc->contadorDeEnvio(), 3u);
    // Counters 1, 2 and 3 under the computer-to-phone direction, no nonce on the wire.
    const QByteArray chaveB = apoio::aguardar(
        PonteCripto::hkdf(QByteArray(32, 'k'), QString::fromLatin1(PonteCripto::kRotuloPcParaCelular),
                          QByteArray(16, 'c') + QByteArray(16, 's')));
    // The key is rederived from the secret, the direction's label and both nonces joined as salt.
    // The third frame then opens with a nonce rebuilt from direction 2 and counter 3, so both ends
    // must count alike.
    EXPECT_TRUE(cifra::abrirAesGcm(chaveB, SessaoCifrada::nonceParaTeste(2, 3), {}, ChavesDaFila::deB64(q3))
                    .has_value());

    // The phone tries counter 1 on a frame sealed under 3. The refusal must leave its counter at
    // 0, or q1 would not open below.
    EXPECT_FALSE(abreNa(*celular, q3)) << "o terceiro antes do segundo";
    EXPECT_FALSE(abreNa(*pc, q1)) << "o que o próprio PC selou";
    Json o;
    EXPECT_TRUE(abreNa(*celular, q1, &o));
    EXPECT_EQ(o, Json({{"op", "estado"}}));
    // After q1 the phone expects counter 2, so the same frame no longer authenticates.
    EXPECT_FALSE(abreNa(*celular, q1)) << "repetido";
    EXPECT_EQ(celular->contadorDeRecebimento(), 1u);
    EXPECT_TRUE(abreNa(*celular, q2));
    EXPECT_TRUE(abreNa(*celular, q3));

    // The other direction has keys of its own.
    const QString doCelular = selarNa(*celular, {{"op", "ping"}});
    // This is the phone's first frame, under counter 1. It opens because the computer's refused
    // attempt on q1 did not advance its receive counter.
    EXPECT_TRUE(abreNa(*pc, doCelular, &o));
    EXPECT_EQ(o, Json({{"op", "ping"}}));

    // Another hello's nonces give other keys.
    auto outra = apoio::aguardar(
        SessaoCifrada::criar(QByteArray(16, 'C'), QByteArray(16, 's'), QByteArray(32, 'k'), false));
    EXPECT_FALSE(abreNa(*outra, selarNa(*pc, {{"op", "pong"}})));
}

TEST(SessaoCifrada, QuadrosCurtosVaziosOuAlteradosFalhamSemMoverOContador) {
    auto [pc, celular] = sessoes();
    const QString bom = selarNa(*pc, {{"op", "pong"}});
    QByteArray alterado = ChavesDaFila::deB64(bom);
    // Session frames carry no nonce, so byte 0 already belongs to the ciphertext.
    alterado[0] = char(alterado[0] ^ 0x80);
    // Exactly 16 bytes is an empty plaintext: it fails as JSON after a sound decryption.
    const QByteArray chaveB = apoio::aguardar(
        PonteCripto::hkdf(QByteArray(32, 'k'), QString::fromLatin1(PonteCripto::kRotuloPcParaCelular),
                          QByteArray(16, 'c') + QByteArray(16, 's')));
    // Sealed under the very key and counter the phone expects next. If the counter moved on
    // decryption instead of after the JSON check, the good frame at the end would be refused.
    const QString vazio =
        ChavesDaFila::b64(cifra::selarAesGcm(chaveB, SessaoCifrada::nonceParaTeste(2, 1), {}, {}));
    ASSERT_EQ(ChavesDaFila::deB64(vazio).size(), 16);
    const std::vector<QString> ruins{vazio,
                                     ChavesDaFila::b64(QByteArray(15, 'x')),
                                     ChavesDaFila::b64(alterado),
                                     bom.left(bom.size() - 2),
                                     u"não base64"_s,
                                     QString()};
    for (const QString& r : ruins) {
        EXPECT_FALSE(abreNa(*celular, r)) << r;
        EXPECT_EQ(celular->contadorDeRecebimento(), 0u);
    }
    // Still opens under counter 1 after six refusals.
    EXPECT_TRUE(abreNa(*celular, bom));
}

TEST(SessaoCifrada, SelagensSimultaneasSaemNaOrdemDasChamadas) {
    auto [pc, celular] = sessoes();
    std::vector<QString> saida;
    // The tasks are kept and awaited only after all seven seals have been requested, so several
    // can be pending together. The callbacks hold a reference to saida, which must outlive them.
    std::vector<QCoro::Task<>> tarefas;
    for (int i = 0; i < 5; ++i)
        tarefas.push_back(
            pc->selarEEnviar({{"op", "sse"}, {"n", i}}, [&](const QString& t) { saida.push_back(t); }));
    // A callback that throws fails only its own step.
    auto falha = pc->selarEEnviar({{"op", "x"}}, [](const QString&) { throw std::runtime_error("soquete"); });
    tarefas.push_back(
        pc->selarEEnviar({{"op", "sse"}, {"n", 5}}, [&](const QString& t) { saida.push_back(t); }));
    for (auto& t : tarefas)
        apoio::aguardar(std::move(t));
    // The exception surfaces only when its own task is awaited; the waits above must end without
    // it.
    EXPECT_THROW(apoio::aguardar(std::move(falha)), std::runtime_error);
    // Five frames from the loop plus the last one; the throwing callback stored nothing.
    ASSERT_EQ(saida.size(), 6u);
    // Opening in arrival order checks the sequence twice: the phone's counter must match each
    // frame, and n must equal its position.
    for (int i = 0; i < 5; ++i) {
        Json o;
        ASSERT_TRUE(abreNa(*celular, saida[std::size_t(i)], &o));
        EXPECT_EQ(o.at("n"), i);
    }
    // The failed step used counter 6; the last frame is the 7th.
    EXPECT_FALSE(abreNa(*celular, saida[5]));
    EXPECT_EQ(pc->contadorDeEnvio(), 7u);
}
