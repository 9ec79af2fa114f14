/*
 * Checks device pairing from the typed code to the box on the server: a code is normalised, a
 * package is sealed with it into a base64url envelope and opened again, and an envelope is
 * published, fetched and deleted by box id. The failure tests start from one fixed good envelope,
 * decode it to its JSON header, change a field and encode it again, so each refusal has a single
 * cause. Coroutines are run to their end through apoio::aguardar, and erroDe turns a thrown
 * PareamentoErro into text that tables can compare. The rendezvous tests talk to a simulated
 * server whose stored boxes and scripted answers decide each result.
 */
#include "core/conta/pareamento.h"

#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"

#include <QTimer>

#include <gtest/gtest.h>

using apoio::Roteiro;
using apoio::ServidorSimulado;

namespace {

// Computed independently (Python hashlib.pbkdf2_hmac + cryptography AESGCM) for code
// "ABCD2345", salt bytes 0..15, nonce bytes 100..111 and this package text.
constexpr char kTextoDoVetor[] = R"({"provedor":{"id":"p1","name":"Teste"},"chave":"sk-1",)"
                                 R"("criado_em":4102444680000,"expira_em":4102444800000})";
// Sealing kTextoDoVetor must give exactly this text, so the two constants have to change together.
// The expiry passed to the seal, 4102444800000, is the same as expira_em inside the package.
constexpr char kEnvelopeDoVetor[] =
    "eyJ2IjoxLCJrIjoicGJrZGYyLXNoYTI1Ni9hZXMtZ2NtLTI1NiIsIml0IjoyMTAwMDAsInMiOiJBQUVDQXdRRkJnY0lDUW9MREEwT0R3"
    "Ii"
    "wibiI6IlpHVm1aMmhwYW10c2JXNXYiLCJ4Ijo0MTAyNDQ0ODAwMDAwLCJjIjoiQVVHRkhBS0twazhLVmpTb0J2Ym5VLUM0RDRQUnB0Zj"
    "d"
    "XXy1qYTBoTUdTeDFyMUxFVTYyRGk1RVFyejU5SnMwMXVaQ25KelYyREJXb3FJUGhVMk9TQ1dySkJfeHhCOW9vcm0xdFZKZHRKSHREZ0p"
    "Y"
    "c3h1Rk1jbWFDVWd0NHhHaTJ5M1FVVllPU0M0Mll1VnB3enVTVEZRdUdWbFVUNkwydXVodyJ9";
// The box id for the code alone: idDaCaixa receives no salt or nonce, so two devices that know the
// code arrive at the same id without exchanging anything else.
constexpr char kCaixaDoVetor[] = "j4PBGtAfO18MXxGo";

// Gives n consecutive byte values, so bytesDe(100, 12) holds 100 to 111. Fixed salts and nonces
// make a seal repeatable, which a comparison with a constant needs. The values used here stay
// below 128, so the cast to char keeps them.
QByteArray bytesDe(int inicio, int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(inicio + i));
    return b;
}

// Only for envelopes known to be well formed: the decoded value is read without a check and the
// parser throws on bad JSON.
Json cabecalhoDe(const QString& envelope) {
    return Json::parse(Pareamento::deBase64url(envelope).value().toStdString());
}

// The inverse of cabecalhoDe. Nothing is encrypted again, so a header changed by a test still
// carries the ciphertext made for the original one, and decifrar has to notice the mismatch.
QString envelopeDe(const Json& cabecalho) {
    return Pareamento::base64url(json::bytes(cabecalho));
}

// The message of the PareamentoErro a task ends with; "(nenhum)" when it succeeds.
template <typename T> QString erroDe(QCoro::Task<T>&& tarefa) {
    // Only PareamentoErro is turned into text. An exception of another type leaves this function
    // and fails the calling test, so an unexpected error is not mistaken for an expected refusal.
    try {
        apoio::aguardar(std::move(tarefa));
    } catch (const PareamentoErro& e) {
        return e.mensagem;
    }
    return QStringLiteral("(nenhum)");
}

// The model list and model info are filled in so that their absence from the packed JSON can be
// observed; with empty ones the checks in SealsAPackageAndOpensIt would show nothing.
ProviderProfile perfil() {
    ProviderProfile p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Meu provedor");
    p.baseUrl = QStringLiteral("https://api.exemplo/v1");
    p.models = {QStringLiteral("m1")};
    p.modelInfo = Json{{"m1", Json::object()}};
    return p;
}

} // namespace

TEST(PareamentoTest, CodesNormaliseAndFormat) {
    struct Caso {
        QString entrada, normal, formatado;
    };
    // The letters o, l, i and u become 0, 1, 1 and V, while an accented letter is dropped rather
    // than reduced to its base letter: "ábc–d!23" loses á, the dash and the exclamation mark and
    // leaves BCD23. The hyphen goes after the fourth character only when a fifth exists, so 1234
    // stays whole and 12345 becomes 1234-5.
    const QList<Caso> casos = {
        {u"abcd efgh"_qs, u"ABCDEFGH"_qs, u"ABCD-EFGH"_qs},
        {u"abcd-efgh"_qs, u"ABCDEFGH"_qs, u"ABCD-EFGH"_qs},
        {u"o l i u"_qs, u"011V"_qs, u"011V"_qs},
        {u"ábc–d!23"_qs, u"BCD23"_qs, u"BCD2-3"_qs},
        {u"1234"_qs, u"1234"_qs, u"1234"_qs},
        {u"12345"_qs, u"12345"_qs, u"1234-5"_qs},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Pareamento::normalizar(c.entrada), c.normal) << c.entrada.toStdString();
        EXPECT_EQ(Pareamento::formatar(c.entrada), c.formatado) << c.entrada.toStdString();
    }
    // Completeness is judged on the normalised code, so the hyphen does not count towards the
    // eight characters.
    EXPECT_TRUE(Pareamento::codigoCompleto(u"abcd-efgh"_qs));
    EXPECT_FALSE(Pareamento::codigoCompleto(u"abcd-efg"_qs));
    // New codes differ from call to call, so several are drawn. A code equal to its own normal
    // form holds no letter that normalising would replace or drop, which means that it survives
    // being typed back.
    for (int i = 0; i < 20; ++i) {
        const QString c = Pareamento::novoCodigo();
        EXPECT_EQ(c.size(), 8);
        EXPECT_EQ(Pareamento::normalizar(c), c);
    }
    // The code goes into the QR text in its normal form, without the hyphen. The base64url
    // alphabet has no colon, so an envelope cannot be confused with the separators.
    EXPECT_EQ(Pareamento::textoDoQr(u"abcd-2345"_qs, u"ENV"_qs), u"lumorapair:1:ABCD2345:ENV");
}

TEST(PareamentoTest, CodesOfTheWrongLengthFailFirst) {
    const Pacote p = Pacote::deProvedor(perfil(), {}, {});
    // One character too few and one too many. The envelope given to decifrar is a good one, so a
    // missing length check would show up as the wrong-code message instead.
    for (const QString& codigo : {u"ABCD234"_qs, u"ABCD23456"_qs}) {
        EXPECT_EQ(erroDe(Pareamento::cifrar(p, codigo)), u"O código tem 8 letras e números.");
        EXPECT_EQ(erroDe(Pareamento::decifrar(QString::fromLatin1(kEnvelopeDoVetor), codigo)),
                  u"O código tem 8 letras e números.");
        EXPECT_EQ(erroDe(Pareamento::idDaCaixa(codigo)), u"O código tem 8 letras e números.");
    }
}

TEST(PareamentoTest, MatchesTheIndependentKnownAnswer) {
    // selar takes the text, expiry, salt and nonce from the caller, while cifrar takes only a
    // package and a code; that is what allows a byte-for-byte comparison. The code is passed in
    // lower case with a hyphen, so a match also shows that it is normalised before the key is
    // derived.
    EXPECT_EQ(apoio::aguardar(Pareamento::selar(QByteArray(kTextoDoVetor), 4102444800000, u"abcd-2345"_qs,
                                                bytesDe(0, 16), bytesDe(100, 12))),
              QLatin1String(kEnvelopeDoVetor));
    EXPECT_EQ(apoio::aguardar(Pareamento::idDaCaixa(u"abcd 2345"_qs)), QLatin1String(kCaixaDoVetor));
    // The stored expiry is the start of the year 2100 in UTC, in milliseconds. decifrar refuses a
    // past expiry, so this vector opens only until then.
    const Pacote aberto =
        apoio::aguardar(Pareamento::decifrar(QLatin1String(kEnvelopeDoVetor), u"ABCD2345"_qs));
    EXPECT_EQ(aberto.provedor.id, u"p1");
    EXPECT_EQ(aberto.provedor.name, u"Teste");
    EXPECT_EQ(aberto.chave, u"sk-1");
    EXPECT_EQ(aberto.expiraEm, 4102444800000);
    // A code that differs in its last character alone must lead to another box.
    EXPECT_NE(apoio::aguardar(Pareamento::idDaCaixa(u"ABCD2346"_qs)), QLatin1String(kCaixaDoVetor));
}

TEST(PareamentoTest, SealsAPackageAndOpensIt) {
    const Pacote pacote = Pacote::deProvedor(perfil(), {}, {});
    // A package lives for 120000 ms, two minutes from its creation.
    EXPECT_EQ(pacote.expiraEm - pacote.criadoEm, 120000);
    const Json j = pacote.toJson();
    // An empty origin is left out of the JSON, whereas an empty key is still written as an empty
    // string. The last lines of this test show the origin present once it has a value.
    EXPECT_FALSE(j.contains("origem"));
    EXPECT_FALSE(j["provedor"].contains("models"));
    EXPECT_FALSE(j["provedor"].contains("model_info"));
    EXPECT_EQ(j["chave"], "");

    const QString codigo = Pareamento::novoCodigo();
    const QString envelope = apoio::aguardar(Pareamento::cifrar(pacote, codigo));
    const Json cab = cabecalhoDe(envelope);
    // The keys are compared as a list, so their order counts: Json has to keep insertion order.
    // With sorted keys the header would begin with "c", and its encoded text could no longer equal
    // the fixed envelope.
    QStringList chaves;
    for (auto it = cab.begin(); it != cab.end(); ++it)
        chaves.append(QString::fromStdString(it.key()));
    EXPECT_EQ(chaves, (QStringList{u"v"_qs, u"k"_qs, u"it"_qs, u"s"_qs, u"n"_qs, u"x"_qs, u"c"_qs}));
    EXPECT_EQ(cab["v"], 1);
    EXPECT_EQ(cab["k"], "pbkdf2-sha256/aes-gcm-256");
    EXPECT_EQ(cab["it"], 210000);
    EXPECT_EQ(cab["x"], pacote.expiraEm);
    EXPECT_EQ(Pareamento::deBase64url(json::qs(cab["s"]))->size(), 16);
    EXPECT_EQ(Pareamento::deBase64url(json::qs(cab["n"]))->size(), 12);
    // AES-GCM ciphertext is as long as its plaintext, and the 16 extra bytes are the
    // authentication tag stored behind it.
    EXPECT_EQ(Pareamento::deBase64url(json::qs(cab["c"]))->size(), json::bytes(j).size() + 16);
    // The envelope uses the URL variant of base64 without padding, so the characters +, / and =
    // must not appear.
    EXPECT_FALSE(envelope.contains(u'=') || envelope.contains(u'+') || envelope.contains(u'/'));

    // Spaces and line breaks around a pasted envelope are ignored, and the code may be typed in
    // lower case.
    const Pacote aberto =
        apoio::aguardar(Pareamento::decifrar(u"  "_qs + envelope + u"\n", codigo.toLower()));
    EXPECT_EQ(aberto.toJson(), j);
    EXPECT_TRUE(aberto.provedor.models.isEmpty());

    const Pacote comOrigem = Pacote::deProvedor(perfil(), u"sk"_qs, u"Notebook"_qs);
    EXPECT_EQ(comOrigem.toJson()["origem"], "Notebook");
}

TEST(PareamentoTest, DamagedForeignOrExpiredEnvelopesFail) {
    const QString codigo = u"ABCD2345"_qs;
    const QString bom = QString::fromLatin1(kEnvelopeDoVetor);
    const Json cab = cabecalhoDe(bom);
    // Copies the good header and sets one field, leaving cab untouched for the next row.
    auto com = [&](const char* chave, const Json& valor) {
        Json c = cab;
        c[chave] = valor;
        return envelopeDe(c);
    };
    // Replaces the third character and keeps the length, so the field still decodes to the same
    // number of bytes and the refusal comes from decryption, not from a size check. Choosing B
    // when the character is already A guarantees a real change.
    auto trocarLetra = [](QString s) {
        s[2] = s[2] == u'A' ? u'B' : u'A';
        return s;
    };
    auto sem = [&](const char* chave) {
        Json c = cab;
        c.erase(chave);
        return envelopeDe(c);
    };
    const QString errado = u"Código incorreto."_qs;
    const QString ilegivel = u"Não reconheci este pacote de pareamento."_qs;
    const QString expirou = u"Este pareamento expirou. Gere outro no computador."_qs;
    struct Caso {
        const char* nome;
        QString envelope, codigo, erro;
    };
    // The rows also fix the order of the checks. A past x wins over a wrong code, so expiry is
    // tested before decryption. An x moved by one millisecond is still in the future and yet reads
    // as a wrong code, so the expiry cannot be extended unnoticed. A missing v means another
    // version, while a v of the wrong type is unreadable. Sixteen bytes of c are refused because
    // that is room for a tag and no content.
    const QList<Caso> casos = {
        {"código errado", bom, u"ABCD2346"_qs, errado},
        {"sal trocado", com("s", json::js(trocarLetra(json::qs(cab["s"])))), codigo, errado},
        {"nonce trocado", com("n", json::js(trocarLetra(json::qs(cab["n"])))), codigo, errado},
        {"expiração adiada", com("x", 4102444800001), codigo, errado},
        {"cifra trocada", com("c", json::js(trocarLetra(json::qs(cab["c"])))), codigo, errado},
        {"x no passado, mesmo com código errado", com("x", 1000), u"ZZZZ2345"_qs, expirou},
        {"it 999", com("it", 999), codigo, ilegivel},
        {"it 2000001", com("it", 2000001), codigo, ilegivel},
        {"outro algoritmo", com("k", "scrypt/aes"), codigo, ilegivel},
        {"v 2", com("v", 2), codigo, u"Este pacote veio de outra versão do app."_qs},
        {"sem v", sem("v"), codigo, u"Este pacote veio de outra versão do app."_qs},
        {"v em texto", com("v", "1"), codigo, ilegivel},
        {"sem it", sem("it"), codigo, ilegivel},
        {"c curto demais", com("c", json::js(Pareamento::base64url(QByteArray(16, 'a')))), codigo, ilegivel},
        {"sal que não decodifica", com("s", "@@"), codigo, ilegivel},
        {"não é base64url", u"***"_qs, codigo, ilegivel},
        {"não é JSON", Pareamento::base64url("nada"), codigo, ilegivel},
        {"JSON que não é objeto", Pareamento::base64url("[1]"), codigo, ilegivel},
        {"UTF-8 inválido", Pareamento::base64url("{\"v\":1,\"k\":\"\xff\"}"), codigo, ilegivel},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(erroDe(Pareamento::decifrar(c.envelope, c.codigo)), c.erro) << c.nome;

    // The package inside carries its own expiry too.
    const QByteArray velho = R"({"provedor":{"id":"p1"},"chave":"","criado_em":1,"expira_em":2})";
    // The header expires in 2100 but the package inside expired at 2 ms after the epoch. The outer
    // check passes and decryption succeeds, so the refusal can only come from the opened package.
    // selar does not compare the two values.
    const QString envelope =
        apoio::aguardar(Pareamento::selar(velho, 4102444800000, codigo, bytesDe(0, 16), bytesDe(0, 12)));
    EXPECT_EQ(erroDe(Pareamento::decifrar(envelope, codigo)), expirou);
    // A plaintext that is not a package reads as a wrong code.
    const QString semProvedor = apoio::aguardar(
        Pareamento::selar(R"({"chave":"x"})", 4102444800000, codigo, bytesDe(0, 16), bytesDe(0, 12)));
    EXPECT_EQ(erroDe(Pareamento::decifrar(semProvedor, codigo)), errado);
}

// Numbers of another device's envelope are checked for range before any conversion: one
// beyond 64 bits is an unreadable envelope, never a wrapped or undefined value.
TEST(PareamentoTest, NumbersBeyondSixtyFourBitsAreUnreadable) {
    const QString codigo = u"ABCD2345"_qs;
    const Json cab = cabecalhoDe(QString::fromLatin1(kEnvelopeDoVetor));
    const QString ilegivel = u"Não reconheci este pacote de pareamento."_qs;
    struct Caso {
        const char* nome;
        const char* chave;
        Json valor;
        QString erro;
    };
    // The double 9223372036854775808.0 is exactly 2^63, the first value above the signed 64-bit
    // range. The unsigned 18000000000000000000 fits in 64 bits but would wrap to
    // -446744073709551616 if made signed. In the last row 210000.7 is cut to 210000, the count the
    // key was derived with, so the envelope opens; rounding up would derive another key.
    const Caso casos[] = {
        {"it 1e300", "it", 1e300, ilegivel},
        {"it -1e300", "it", -1e300, ilegivel},
        {"it 2^63", "it", 9223372036854775808.0, ilegivel},
        {"it above 2^63, unsigned", "it", Json(quint64(18'000'000'000'000'000'000ULL)), ilegivel},
        {"x 1e300", "x", 1e300, ilegivel},
        {"x -1e300", "x", -1e300, ilegivel},
        {"x above 2^63, unsigned", "x", Json(quint64(18'000'000'000'000'000'000ULL)), ilegivel},
        // Whole numbers written with a fraction still read, their fraction dropped.
        {"it 210000.7", "it", 210000.7, u"(nenhum)"_qs},
    };
    for (const Caso& c : casos) {
        Json outro = cab;
        outro[c.chave] = c.valor;
        EXPECT_EQ(erroDe(Pareamento::decifrar(envelopeDe(outro), codigo)), c.erro) << c.nome;
    }
}

TEST(PareamentoTest, TheInterfaceThreadTurnsWhileADerivationRuns) {
    // A timer with interval zero fires whenever the event loop turns. The count passes one only if
    // the loop keeps running while the id is derived; a derivation that blocked this thread would
    // hold the ticks back.
    int voltas = 0;
    QTimer tique;
    QObject::connect(&tique, &QTimer::timeout, [&] { ++voltas; });
    tique.start(0);
    apoio::aguardar(Pareamento::idDaCaixa(u"ABCD2345"_qs));
    EXPECT_GT(voltas, 1);
}

TEST(RendezvousTest, PublishesFetchesAndDeletesBoxes) {
    ServidorSimulado servidor;
    servidor.servirPareamento(u"/v1"_qs);
    // Trailing slashes of the base address are removed, so two of them do not end up in the
    // request path.
    const Rendezvous r(servidor.url() + u"/v1//"_qs);
    // A slash inside an id is encoded as %2F and the id remains a single path segment.
    EXPECT_EQ(r._url(u"a/b"_qs).toString(), servidor.url() + u"/v1/zu/pareamento/a%2Fb");
    EXPECT_EQ(Rendezvous()._url().toString(), u"https://api.lumora.talvex.app/v1/zu/pareamento");

    EXPECT_EQ(apoio::aguardar(r.publicar(u"ENV"_qs, u"caixa1"_qs)), 4102444800000);
    const apoio::PedidoGravado& post = servidor.pedidos().last();
    EXPECT_EQ(post.corpo, R"({"id":"caixa1","token":"ENV"})");
    EXPECT_EQ(post.cabecalho("content-type"), "application/json");
    // The request carries no authorization header.
    EXPECT_TRUE(post.cabecalho("authorization").isEmpty());

    // Publishing under a taken id must throw: ADD_FAILURE is reached only when it does not. The
    // later fetch returns ENV and not OUTRO, so the refused request left the first box as it was.
    try {
        apoio::aguardar(r.publicar(u"OUTRO"_qs, u"caixa1"_qs));
        ADD_FAILURE() << "id tomado aceito";
    } catch (const RendezvousErro& e) {
        EXPECT_EQ(e.tipo, u"pairing_id_taken");
        EXPECT_EQ(e.status, 409);
        EXPECT_FALSE(e.naoEncontrado());
    }
    EXPECT_EQ(apoio::aguardar(r.buscar(u"caixa1"_qs)), u"ENV");
    apoio::aguardar(r.apagar(u"caixa1"_qs));
    EXPECT_TRUE(servidor.caixasDePareamento.isEmpty());
    apoio::aguardar(r.apagar(u"caixa1"_qs)); // a 404 is swallowed
    // Unlike apagar, buscar reports a missing box as an error, which callers can tell apart
    // through naoEncontrado.
    try {
        apoio::aguardar(r.buscar(u"caixa1"_qs));
        ADD_FAILURE() << "caixa apagada encontrada";
    } catch (const RendezvousErro& e) {
        EXPECT_TRUE(e.naoEncontrado());
    }
}

TEST(RendezvousTest, EmptyBoxesAndRefusalsWithoutText) {
    ServidorSimulado servidor;
    // A successful status with an empty token is still an error, and it keeps status 200. The
    // second script answers with a body that is not JSON, so the client has to fall back on its
    // own message; the third carries a message that must be passed on.
    servidor.roteirizar("GET", u"/zu/pareamento/vazia"_qs, Roteiro::json(200, R"({"token": ""})"));
    servidor.roteirizar("GET", u"/zu/pareamento/muda"_qs, Roteiro::json(500, "<html>"));
    servidor.roteirizar("POST", u"/zu/pareamento"_qs,
                        Roteiro::json(403, R"({"error": {"message": "Limite de caixas."}})"));
    const Rendezvous r(servidor.url());
    struct Caso {
        const char* nome;
        // Each row holds a callable and not a task: QCoro tasks can only be moved, and building a
        // QList from a braced list copies its rows.
        std::function<QCoro::Task<QString>()> chamar;
        QString mensagem, tipo;
        int status;
    };
    const QList<Caso> casos = {
        {"vazia", [&] { return r.buscar(u"vazia"_qs); }, u"pacote vazio"_qs, u"pairing_empty"_qs, 200},
        {"sem texto",
         [&] { return r.buscar(u"muda"_qs); },
         u"O servidor de pareamento não respondeu."_qs,
         {},
         500},
        {"recusa com texto",
         [&]() -> QCoro::Task<QString> {
             // Wraps publicar, which yields a number, in a task of the type the table needs. The
             // captures live in the lambda object and not in the coroutine, so that object has to
             // outlast the wait; casos keeps it alive.
             co_await r.publicar(u"E"_qs, u"x"_qs);
             co_return QString();
         },
         u"Limite de caixas."_qs,
         {},
         403},
    };
    for (const Caso& c : casos) {
        try {
            apoio::aguardar(c.chamar());
            ADD_FAILURE() << c.nome;
        } catch (const RendezvousErro& e) {
            EXPECT_EQ(e.mensagem, c.mensagem) << c.nome;
            EXPECT_EQ(e.tipo, c.tipo) << c.nome;
            EXPECT_EQ(e.status, c.status) << c.nome;
        }
    }
}
