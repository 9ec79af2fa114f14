#include "core/app_state/servicos.h"
#include "core/diagnostico/log_local.h"

#include "apoio/formas_de_segredo.h"
#include "core/base/relogio.h"
#include "core/texto/redator.h"
#include "plataforma/pastas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QString pastaDoLog() {
    return QDir(pastas::suporteDoApp()).filePath(u"logs"_qs);
}

QList<Json> linhas(const QString& nome = u"lumora.jsonl"_qs) {
    QFile f(QDir(pastaDoLog()).filePath(nome));
    QList<Json> r;
    if (!f.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.isEmpty()) r.append(json::ler(l));
    return r;
}

void criar(const QString& nome, qint64 tamanho) {
    QDir().mkpath(pastaDoLog());
    QFile f(QDir(pastaDoLog()).filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(tamanho, 'x'));
}

} // namespace

class LogLocalTest : public ::testing::Test {
protected:
    // Each case starts from an empty log folder: an earlier case of the same run (or any
    // other test that logged) must not leave files that change where a rotation lands.
    void SetUp() override {
        log.registrar(u"limpeza"_qs).waitForFinished();
        QDir(pastaDoLog()).removeRecursively();
        relogio::RelogioManual::instalar(1'700'000'000'123);
    }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
    LogLocal& log = servicos::log();
};

TEST_F(LogLocalTest, WritesOneObjectPerLineWithKeysInOrder) {
    log.registrar(u"aplicativo_inicio"_qs);
    relogio::RelogioManual::atual()->avancarUs(456);
    log.registrar(u"banco_backup_ok"_qs, u"aviso"_qs,
                  Json{{"destino", "olá"}, {"n", 3}, {"ok", true}, {"x", nullptr}})
        .waitForFinished();
    const auto ls = linhas();
    ASSERT_EQ(ls.size(), 2);
    const qint64 pid = QCoreApplication::applicationPid();
    EXPECT_EQ(json::compacto(ls[0]),
              R"({"ts":"2023-11-14T22:13:20.123Z","nivel":"info","evento":"aplicativo_inicio","pid":)" +
                  std::to_string(pid) + R"(,"dados":{}})");
    EXPECT_EQ(json::compacto(ls[1]),
              R"({"ts":"2023-11-14T22:13:20.123456Z","nivel":"aviso","evento":"banco_backup_ok","pid":)" +
                  std::to_string(pid) + R"(,"dados":{"destino":"olá","n":3,"ok":true,"x":null}})");
}

// Lines carry the one redactor's mark, in the event and in every detail (a detail named for a
// secret whatever its value), and a text is cut after it is redacted.
TEST_F(LogLocalTest, RemovesSecretsAndCutsLongTexts) {
    const QString m = QString::fromUtf16(RedatorDeSegredos::kMarca);
    struct Caso {
        const char* nome;
        QString entrada;
        QString saida;
    };
    const QList<Caso> casos = {
        {"authorization header", u"Authorization: Bearer abc.def-123"_qs, u"Authorization: "_qs + m},
        {"bearer token", u"usei bearer xyz+/=abcdefghij agora"_qs, u"usei bearer "_qs + m + u" agora"_qs},
        {"senha assignment keeps what follows", u"senha=abc123; depois"_qs, u"senha="_qs + m + u"; depois"_qs},
        {"upper-case API_KEY", u"API_KEY: sk-1"_qs, u"API_KEY: "_qs + m},
        {"password inside a URL", u"https://ana:segredo@host.com/x"_qs, u"https://ana:"_qs + m + u"@host.com/x"_qs},
        {"plain text", u"nada a esconder"_qs, u"nada a esconder"_qs},
        {"JSON-quoted key", uR"({"api_key": "sk-abc123", "n": 1})"_qs, uR"({"api_key": ")"_qs + m + uR"(", "n": 1})"_qs},
        {"exactly 4000", QString(4000, u'a'), QString(4000, u'a')},
        {"5000 cut", QString(5000, u'b'), QString(4000, u'b') + QChar(0x2026)},
        // The secret sits past the cut's start: it is taken whole before the cut.
        {"secret across the cut", QString(3990, u'c') + u" token=abcdefghijklmnop"_qs,
         QString(QString(3990, u'c') + u" token="_qs + m).left(4000) + QChar(0x2026)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(LogLocal::limpar(c.entrada), c.saida);
    }

    log.registrar(u"evento Authorization: Bearer t0k"_qs, u"erro"_qs,
                  Json{{"lista", {"token=1", "ok"}}, {"mapa", {{"senha", "nada de formato"}, {"n", 2}}}, {"token", 7}})
        .waitForFinished();
    const Json l = linhas().last();
    EXPECT_EQ(json::qs(l["evento"]), u"evento Authorization: "_qs + m);
    const std::string ms = m.toStdString();
    EXPECT_EQ(json::compacto(l["dados"]), R"({"lista":["token=)" + ms + R"(","ok"],"mapa":{"senha":")" + ms +
                                              R"(","n":2},"token":")" + ms + R"("})");
}

// Every shape of secret, wherever it sits in a line (the event, a detail's text, a text deep in
// a list, a detail named for it), is absent from the file's bytes.
TEST_F(LogLocalTest, NoShapeOfSecretReachesTheFile) {
    const auto formas = apoio::formasDeSegredo();
    for (const apoio::FormaDeSegredo& f : formas) {
        const std::string texto = f.texto.toStdString();
        log.registrar(
            u"falha: "_qs + f.texto, u"erro"_qs,
            Json{{"comando", texto}, {"lista", {Json{{"x", texto}}}}, {"senha", json::js(f.segredo)}});
    }
    log.registrar(u"fim"_qs).waitForFinished();
    QFile arquivo(QDir(pastaDoLog()).filePath(u"lumora.jsonl"_qs));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray bytes = arquivo.readAll();
    ASSERT_EQ(bytes.count('\n'), formas.size() + 1);
    for (const apoio::FormaDeSegredo& f : formas)
        EXPECT_FALSE(bytes.contains(f.segredo.toUtf8())) << f.nome;
}

TEST_F(LogLocalTest, RotatesAtFourMebibytesBeforeTheLine) {
    criar(u"lumora.jsonl"_qs, 4'194'303);
    log.registrar(u"um"_qs).waitForFinished();
    EXPECT_FALSE(QFile::exists(QDir(pastaDoLog()).filePath(u"lumora.1.jsonl"_qs)));

    criar(u"lumora.jsonl"_qs, 4'194'304);
    // Three quick lines stay in call order although the first rotates.
    log.registrar(u"a"_qs);
    log.registrar(u"b"_qs);
    log.registrar(u"c"_qs).waitForFinished();
    const auto ls = linhas();
    ASSERT_EQ(ls.size(), 3);
    EXPECT_EQ(ls[0]["evento"], "a");
    EXPECT_EQ(ls[2]["evento"], "c");
    EXPECT_EQ(QFileInfo(QDir(pastaDoLog()).filePath(u"lumora.1.jsonl"_qs)).size(), 4'194'304);
}

TEST_F(LogLocalTest, RotationShiftsFilesWithoutClosingGaps) {
    criar(u"lumora.jsonl"_qs, 4'194'304);
    criar(u"lumora.3.jsonl"_qs, 3);
    log.registrar(u"novo"_qs).waitForFinished();
    const QDir d(pastaDoLog());
    EXPECT_TRUE(d.exists(u"lumora.1.jsonl"_qs));
    EXPECT_FALSE(d.exists(u"lumora.2.jsonl"_qs));
    EXPECT_FALSE(d.exists(u"lumora.3.jsonl"_qs));
    EXPECT_TRUE(d.exists(u"lumora.4.jsonl"_qs));

    for (int n = 1; n <= 5; ++n)
        criar(QStringLiteral("lumora.%1.jsonl").arg(n), n);
    criar(u"lumora.jsonl"_qs, 4'194'304);
    log.registrar(u"de novo"_qs).waitForFinished();
    EXPECT_EQ(QFileInfo(d.filePath(u"lumora.5.jsonl"_qs)).size(), 4); // old 5 gone, 4 moved up
    EXPECT_EQ(QFileInfo(d.filePath(u"lumora.2.jsonl"_qs)).size(), 1);
    EXPECT_EQ(QFileInfo(d.filePath(u"lumora.1.jsonl"_qs)).size(), 4'194'304);
    EXPECT_EQ(linhas().size(), 1);
}

TEST_F(LogLocalTest, AnUnencodableValueDropsOnlyItsLine) {
    Json ruim = Json::object();
    ruim["valor"] = std::nan("");
    log.registrar(u"ruim"_qs, u"erro"_qs, ruim);
    log.registrar(u"bom"_qs).waitForFinished();
    const auto ls = linhas();
    ASSERT_EQ(ls.size(), 1);
    EXPECT_EQ(ls[0]["evento"], "bom");
}
