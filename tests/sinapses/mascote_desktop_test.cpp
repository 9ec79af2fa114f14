// The desktop mascot: the side files both processes share (requests handled once, the
// heartbeat's age, the position copied into the state), where the window goes, the child's
// view and its poll, and the parent's controller with a real child process (this test
// program started in mascot mode).

#include "sinapses/mascote_desktop.h"

#include "apoio/captura.h"
#include "apoio/mascote_do_programa.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/painel_da_sinapse.h"
#include "sinapses/sinapses_estado.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

void escrever(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class ArquivosDoMascoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        relogio::RelogioManual::instalar(1'767'225'600'000);
    }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
    QString caminho() const { return pasta.filePath(u"sinapse-mascote.json"_s); }
    void pedido(const QString& texto, qint64 quando) {
        escrever(caminho() + u".pedido"_s,
                 json::bytes(Json{{"pedido", json::utf8(texto)}, {"quando", quando}}));
    }
    QTemporaryDir pasta;
};

TEST_F(ArquivosDoMascoteTest, RequestsAreHandledOnceAndOnlyInTheirExactForm) {
    ArquivosDoMascote a(caminho());
    QStringList feitos;
    const ArquivosDoMascote::Acoes acoes{
        [&] { feitos << u"abrir"_s; },
        [&](QString id) { feitos << u"alerta "_s + id; },
        [&] { feitos << u"esconder"_s; },
        [&] { feitos << u"fechar"_s; },
    };
    const QString hex64 = QString(64, u'a');
    const struct {
        QString pedido;
        QString feito;
    } casos[] = {
        {u"abrir"_s, u"abrir"_s},
        {u"esconder"_s, u"esconder"_s},
        {u"fechar"_s, u"fechar"_s},
        {u"alerta:"_s + hex64, u"alerta "_s + hex64},
        {u"alerta:"_s + QString(63, u'a'), {}},
        {u"alerta:"_s + QString(64, u'A'), {}},
        {u"alerta:"_s + hex64 + u"\n"_s, {}},
        {u"Abrir"_s, {}},
        {QString(), {}},
    };
    qint64 quando = 10;
    for (const auto& c : casos) {
        feitos.clear();
        pedido(c.pedido, ++quando);
        a.atender(acoes);
        a.atender(acoes); // the same file read again is not a new request
        EXPECT_EQ(feitos, c.feito.isEmpty() ? QStringList() : QStringList{c.feito}) << c.pedido.toStdString();
    }
    // A request with an older time is ignored; one without a time is never new.
    feitos.clear();
    pedido(u"abrir"_s, 5);
    a.atender(acoes);
    escrever(caminho() + u".pedido"_s, R"({"pedido":"abrir"})");
    a.atender(acoes);
    escrever(caminho() + u".pedido"_s, R"({"pedido":"abrir","quando":"99999999999999"})");
    a.atender(acoes);
    EXPECT_TRUE(feitos.isEmpty());
}

TEST_F(ArquivosDoMascoteTest, TheHeartbeatCountsWithinFourSecondsAndNeverFromTheFuture) {
    ArquivosDoMascote a(caminho());
    const qint64 agora = relogio::agoraMs();
    const struct {
        const char* caso;
        QByteArray pulso;
        bool viva;
    } casos[] = {
        {"just now", QByteArray::number(agora), true},
        {"four seconds old", QByteArray::number(agora - 4000), true},
        {"one millisecond more", QByteArray::number(agora - 4001), false},
        {"in the future", QByteArray::number(agora + 1), false},
        {"not a number", "agora", false},
        {"a fraction", QByteArray::number(agora) + ".5", false},
        {"empty", "", false},
    };
    for (const auto& c : casos) {
        escrever(a.pulso(), c.pulso);
        EXPECT_EQ(a.maeViva(), c.viva) << c.caso;
    }
    QFile::remove(a.pulso());
    EXPECT_FALSE(a.maeViva());
    // A FIFO in its place is refused at once, never waited on; so is a link out of the folder.
    ASSERT_EQ(::mkfifo(QFile::encodeName(a.pulso()).constData(), 0600), 0);
    EXPECT_FALSE(a.maeViva());
    QFile::remove(a.pulso());
    QTemporaryDir fora;
    escrever(fora.filePath(u"alvo"_s), QByteArray::number(agora));
    ASSERT_TRUE(QFile::link(fora.filePath(u"alvo"_s), a.pulso()));
    EXPECT_FALSE(a.maeViva());
}

TEST_F(ArquivosDoMascoteTest, TheStateCarriesThePositionAndIsRewrittenOnlyWhenItMoves) {
    ArquivosDoMascote a(caminho());
    aguardar(a.gravar(Json{{"sinapseId", "s1"}}));
    EXPECT_EQ(*a.ler(), (Json{{"sinapseId", "s1"}}));
    aguardar(a.sincronizarPosicao(Json{{"sinapseId", "s2"}}));
    EXPECT_EQ(*a.ler(), (Json{{"sinapseId", "s1"}})); // no position file: nothing to copy

    escrever(a.posicao(), R"({"x":10,"y":20})");
    aguardar(a.sincronizarPosicao(Json{{"sinapseId", "s1"}}));
    EXPECT_EQ(json::texto(*a.ler()), uR"({"sinapseId":"s1","posicao":{"x":10,"y":20}})"_s);
    escrever(caminho(), R"({"outro":1})");
    aguardar(a.sincronizarPosicao(Json{{"sinapseId", "s1"}}));
    EXPECT_EQ(json::texto(*a.ler()), uR"({"outro":1})"_s); // the same position: not rewritten

    // What cannot be an object of ours reads as nothing.
    for (const QByteArray& ruim :
         {QByteArray("[1]"), QByteArray("{"), QByteArray(QByteArray(70 * 1024, ' ') + "{}")}) {
        escrever(caminho(), ruim);
        EXPECT_FALSE(a.ler()) << ruim.left(8).toStdString();
    }
    aguardar(a.pedir(u"abrir"_s));
    EXPECT_EQ(*ArquivosDoMascote::ler(a.pedido()),
              (Json{{"pedido", "abrir"}, {"quando", relogio::agoraMs()}}));
    aguardar(a.bater());
    EXPECT_TRUE(a.maeViva());
}

TEST(PosicaoDoMascote, TheWindowSitsByTheCornerOrWhereItWasInsideTheVisibleArea) {
    const QRect tela(0, 0, 1440, 900);
    const struct {
        const char* caso;
        std::optional<Json> posicao;
        QRect visivel;
        QPoint esperado;
    } casos[] = {
        {"no position: 12 from the right and bottom", std::nullopt, tela, {1260, 608}},
        {"where it was", Json{{"x", 300}, {"y", 200}}, tela, {300, 200}},
        {"off to the right and below", Json{{"x", 5000}, {"y", 5000}}, tela, {1272, 620}},
        {"off to the left and above", Json{{"x", -400}, {"y", -50.5}}, tela, {0, 0}},
        {"a visible area with a panel on top", Json{{"x", 10}, {"y", 0}}, QRect(0, 32, 1440, 868), {10, 32}},
        {"narrower than the window: the left edge", std::nullopt, QRect(100, 0, 120, 900), {100, 608}},
        {"values that are no numbers", Json{{"x", "1"}, {"y", nullptr}}, tela, {1260, 608}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(mascote_desktop::posicaoInicial(c.posicao, c.visivel), c.esperado) << c.caso;
}

class JanelaDoMascoteTest : public ArquivosDoMascoteTest {
protected:
    void SetUp() override {
        ArquivosDoMascoteTest::SetUp();
        apoio::refazerCanaisDeMetodos();
        painel.registrarCanal();
        arquivos = std::make_shared<ArquivosDoMascote>(caminho());
    }
    void TearDown() override {
        apoio::refazerCanaisDeMetodos();
        ArquivosDoMascoteTest::TearDown();
    }
    static Json estado(const char* humor, Json alerta = nullptr) {
        return Json{{"sinapseId", "s1"},
                    {"alerta", std::move(alerta)},
                    {"nome", "Lia <b>&amp;</b>"},
                    {"aparencia", {{"tipo", "personagem"}, {"id", "gota"}, {"cor", "#E8833A"}}},
                    {"humor", humor},
                    {"seguirMouse", true},
                    {"reduzirMovimento", false},
                    {"idioma", "pt"}};
    }
    void capturar(QWidget* w, const QString& nome) {
        // On a light and on a dark desktop: the window itself is transparent.
        for (const auto& [fundo, sufixo] : {std::pair{QColor(0xF2, 0xF2, 0xF2), u"claro"_s},
                                            std::pair{QColor(0x1E, 0x1E, 0x24), u"escuro"_s}}) {
            QImage img(w->size(), QImage::Format_ARGB32);
            img.fill(fundo);
            QPainter p(&img);
            w->render(&p, {}, {}, QWidget::DrawChildren);
            p.end();
            apoio::salvarCaptura(img, nome + u"_"_s + sufixo);
        }
    }
    PainelDaSinapse painel;
    std::shared_ptr<ArquivosDoMascote> arquivos;
};

TEST_F(JanelaDoMascoteTest, TheChildStartsInItsPanelWithTheStateAndAnEmptyOneIfUnreadable) {
    escrever(caminho(), json::bytes(estado("feliz")));
    aguardar(arquivos->bater());
    int mortes = 0;
    QWidget* janela =
        aguardar(mascote_desktop::iniciarJanelaDoMascote(caminho(), &painel, [&mortes] { ++mortes; }));
    EXPECT_EQ(janela, &painel);
    EXPECT_TRUE(painel.isVisible());
    EXPECT_EQ(painel.size(), QSize(168, 280));
    // Clickable: the figure and the name, no balloon without an alert.
    EXPECT_EQ(painel.regiaoEntrada(), (QList<QRectF>{QRectF(36, 150, 96, 96), QRectF(4, 250, 160, 24)}));
    auto* vista = painel.findChild<JanelaDoMascote*>();
    ASSERT_TRUE(vista);
    EXPECT_EQ(vista->estado()["humor"], "feliz");
    EXPECT_EQ(vista->geometry(), QRect(0, 0, 168, 280));
    capturar(vista, u"mascote_desktop_feliz"_s);
    QFile log(caminho() + u".log"_s);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readLine().trimmed().endsWith(" inicio"));
    EXPECT_EQ(mortes, 0);

    PainelDaSinapse outro;
    apoio::refazerCanaisDeMetodos();
    outro.registrarCanal();
    escrever(caminho(), "{");
    aguardar(mascote_desktop::iniciarJanelaDoMascote(caminho(), &outro, [] {}));
    ASSERT_TRUE(outro.findChild<JanelaDoMascote*>());
    EXPECT_EQ(outro.findChild<JanelaDoMascote*>()->estado(), Json::object());
    EXPECT_TRUE(outro.isVisible());
}

TEST_F(JanelaDoMascoteTest, TheRegionGoesOncePerTurnOnlyWhenItChangesAndWholeWhileTheMenuIsOpen) {
    aguardar(arquivos->bater());
    JanelaDoMascote vista(arquivos, estado("neutro"), [] {});
    vista.show();
    QList<Json> enviadas;
    vista.enviarRegiao = [&enviadas](Json r) { enviadas << r; };
    QSignalSpy turno(&vista, &JanelaDoMascote::regiaoMudou);
    const auto esperarUmTurno = [] {
        // One pass of the event loop: what was asked in this turn has been handled after it.
        bool passou = false;
        QTimer::singleShot(0, [&passou] { passou = true; });
        EXPECT_TRUE(QTest::qWaitFor([&passou] { return passou; }, 2000));
    };
    vista.marcarRegiaoEnviada(vista.regiaoEmJson());
    vista.pedirRegiao();
    esperarUmTurno();
    EXPECT_TRUE(enviadas.isEmpty()) << "an unchanged region is not sent again";

    // An alert arrives and the state is read twice in the same turn: one region of three.
    const Json alerta{{"id", json::utf8(QString(64, u'c'))}, {"tipo", "atencao"}};
    escrever(caminho(), json::bytes(estado("neutro", alerta)));
    vista._tick();
    vista.pedirRegiao();
    esperarUmTurno();
    ASSERT_EQ(enviadas.size(), 1);
    EXPECT_EQ(enviadas[0]["rects"].size(), 3u);

    // The right-click menu: the whole window while it is open, the normal region after.
    std::optional<Json> durante;
    vista.executarMenu = [&](QMenu&, QPoint) -> QAction* {
        esperarUmTurno();
        durante = enviadas.last();
        return nullptr;
    };
    QContextMenuEvent clique(QContextMenuEvent::Mouse, QPoint(84, 198), vista.mapToGlobal(QPoint(84, 198)));
    QApplication::sendEvent(&vista, &clique);
    esperarUmTurno();
    ASSERT_TRUE(durante);
    EXPECT_EQ((*durante)["rects"], (Json::array({{{"x", 0}, {"y", 0}, {"width", 168}, {"height", 280}}})));
    ASSERT_EQ(enviadas.size(), 3);
    EXPECT_EQ(enviadas.last()["rects"].size(), 3u);
    EXPECT_GE(turno.size(), 2);
}

TEST_F(JanelaDoMascoteTest, ThePollFollowsTheStateTheGazeAndEndsWithTheParent) {
    aguardar(arquivos->bater());
    int mortes = 0;
    JanelaDoMascote vista(arquivos, estado("neutro"), [&mortes] { ++mortes; });
    vista.show();
    std::optional<QPointF> ponteiro = QPointF(vista.mapToGlobal(QPoint(84, 198)));
    vista.cursor = [&ponteiro] { return ponteiro; };
    QSignalSpy regiao(&vista, &JanelaDoMascote::regiaoMudou);

    // A new mood and an alert arrive with the next poll; the balloon becomes clickable.
    const QString id = QString(64, u'b');
    escrever(caminho(),
             json::bytes(estado("preocupado", Json{{"id", json::utf8(id)}, {"tipo", "lembrete"}})));
    relogio::RelogioManual::atual()->avancar(400);
    EXPECT_EQ(vista.estado()["humor"], "preocupado");
    EXPECT_TRUE(vista.comAlerta());
    EXPECT_EQ(regiao.size(), 1);
    EXPECT_EQ(vista.regiaoDeEntrada().size(), 3);
    capturar(&vista, u"mascote_desktop_alerta"_s);

    // What the main process never writes draws no balloon: an id in upper case, of another
    // length, or an unknown type.
    for (const Json& forjado : {Json{{"id", json::utf8(QString(64, u'B'))}, {"tipo", "lembrete"}},
                                Json{{"id", json::utf8(QString(63, u'b'))}, {"tipo", "lembrete"}},
                                Json{{"id", json::utf8(id)}, {"tipo", "outro"}}}) {
        JanelaDoMascote outra(arquivos, estado("neutro", forjado), [] {});
        EXPECT_FALSE(outra.comAlerta()) << forjado.dump();
        EXPECT_EQ(outra.regiaoDeEntrada().size(), 2);
    }

    // The pointer 180 points right of the figure's centre turns the eyes fully right.
    ponteiro = *ponteiro + QPointF(180, 0);
    vista._tick();
    EXPECT_DOUBLE_EQ(vista.olhar().x(), 1.0);
    // Reduced motion freezes the gaze.
    Json parado = vista.estado();
    parado["reduzirMovimento"] = true;
    escrever(caminho(), json::bytes(parado));
    ponteiro = *ponteiro - QPointF(360, 0);
    vista._tick();
    EXPECT_DOUBLE_EQ(vista.olhar().x(), 1.0);

    // Clicks: the balloon asks for the alert, a double click on the figure opens.
    ArquivosDoMascote leitor(caminho());
    QStringList pedidos;
    const ArquivosDoMascote::Acoes acoes{
        [&] { pedidos << u"abrir"_s; }, [&](QString a) { pedidos << a; }, {}, {}};
    relogio::RelogioManual::atual()->avancar(1);
    QTest::mouseClick(&vista, Qt::LeftButton, {}, QPoint(84, 100));
    apoio::aguardar(relogio::esperar(0));
    leitor.atender(acoes);
    relogio::RelogioManual::atual()->avancar(1);
    QTest::mouseDClick(&vista, Qt::LeftButton, {}, QPoint(84, 198));
    apoio::aguardar(relogio::esperar(0));
    leitor.atender(acoes);
    EXPECT_EQ(pedidos, (QStringList{id, u"abrir"_s}));

    // The heartbeat goes stale: the child ends itself once, and polls no more.
    relogio::RelogioManual::atual()->avancar(4'100);
    EXPECT_EQ(mortes, 1);
    escrever(caminho(), json::bytes(estado("feliz")));
    relogio::RelogioManual::atual()->avancar(800);
    EXPECT_EQ(mortes, 1);
    EXPECT_EQ(vista.estado()["humor"], "preocupado");
}

// The parent with a real child: this program in mascot mode, on the real clock.
class MascoteDesktopNoProcesso : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::reiniciarMascoteDoPrograma();
        apoio::anfitriaoDoMascote().programa = [] { return QCoreApplication::applicationFilePath(); };
        apoio::anfitriaoDoMascote().pasta = [this] { return pasta.path(); };
    }
    void TearDown() override { apoio::reiniciarMascoteDoPrograma(); }
    static MascoteDesktop& m() { return apoio::mascoteDoPrograma(); }
    static Zerudad lia() {
        Zerudad s;
        s.id = u"s1"_s;
        s.nome = u"Lia"_s;
        return s;
    }
    // Waits (with the event loop) for `feito`, at most `ms`.
    static bool esperarAte(const std::function<bool()>& feito, int ms) {
        QElapsedTimer t;
        t.start();
        while (!feito() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return feito();
    }
    // The manual clock for the rest of the case; at its end the controller is let go first.
    [[nodiscard]] static auto noRelogioManual() {
        relogio::RelogioManual::instalar(1'767'225'600'000);
        return qScopeGuard([] {
            apoio::reiniciarMascoteDoPrograma();
            relogio::RelogioManual::desinstalar();
        });
    }
    // A child that ignores the heartbeat (a shell that sleeps); empty when it was not written.
    QString escreverDorminhoco() const {
        const QString caminho = pasta.filePath(u"dorminhoco.sh"_s);
        {
            QFile f(caminho);
            if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\nexec sleep 60\n") < 0) return {};
        }
        const auto modo = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        return QFile::setPermissions(caminho, modo) ? caminho : QString();
    }
    QTemporaryDir pasta;
};

TEST_F(MascoteDesktopNoProcesso, ItStartsOnceAfterAStateAndStopsOnTheChildsRequests) {
    EXPECT_FALSE(aguardar(m().ligar(true))); // no state yet
    EXPECT_FALSE(m().ligado());
    aguardar(m().atualizar(HumorDaSinapse::acenando, lia(), false, true));
    EXPECT_FALSE(QFile::exists(pasta.filePath(u"sinapse-mascote.json"_s))); // written only with a child

    ASSERT_TRUE(aguardar(m().ligar(true)));
    nucleo::Processo* filho = m().filho();
    ASSERT_TRUE(filho);
    EXPECT_TRUE(aguardar(m().ligar(true)));
    EXPECT_EQ(m().filho(), filho); // no second child
    const QString p = pasta.filePath(u"sinapse-mascote.json"_s);
    const std::optional<Json> estado = ArquivosDoMascote::ler(p);
    ASSERT_TRUE(estado);
    QStringList chaves;
    for (auto it = estado->begin(); it != estado->end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves, (QStringList{u"sinapseId"_s, u"alerta"_s, u"nome"_s, u"aparencia"_s, u"humor"_s,
                                   u"seguirMouse"_s, u"reduzirMovimento"_s, u"idioma"_s}));
    EXPECT_EQ((*estado)["humor"], "acenando");
    EXPECT_TRUE((*estado)["alerta"].is_null());
    // The child writes its start-up steps.
    EXPECT_TRUE(esperarAte([&] { return QFile::exists(p + u".log"_s); }, 10'000));

    // A new mood is written while the child runs; the heartbeat stays fresh.
    aguardar(m().atualizar(HumorDaSinapse::rindo, lia(), true, true));
    EXPECT_EQ((*ArquivosDoMascote::ler(p))["humor"], "rindo");
    const QByteArray primeiro = [&] {
        QFile f(p + u".pulso"_s);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(esperarAte(
        [&] {
            QFile f(p + u".pulso"_s);
            return f.open(QIODevice::ReadOnly) && f.readAll() != primeiro;
        },
        3'000));

    // "esconder": back into the conversation, and no child.
    std::optional<std::optional<QString>> voltou;
    apoio::anfitriaoDoMascote().voltarParaConversa = [&voltou](std::optional<QString> s) { voltou = s; };
    QSignalSpy fim(filho, &nucleo::Processo::terminou);
    ArquivosDoMascote pedidos(p);
    aguardar(pedidos.pedir(u"esconder"_s));
    EXPECT_TRUE(esperarAte([&] { return !m().ligado(); }, 5'000));
    ASSERT_TRUE(voltou);
    EXPECT_EQ(*voltou, u"s1"_s);

    // A stop with no child is fine; a new start is a new child.
    EXPECT_TRUE(aguardar(m().ligar(false)));
    ASSERT_TRUE(aguardar(m().ligar(true)));
    EXPECT_NE(m().filho(), nullptr);
    EXPECT_TRUE(aguardar(m().ligar(false)));
    EXPECT_FALSE(m().ligado());
}

// The child is a window on the person's desktop: it is started with the display, the session
// bus, the XDG folders and the toolkit's platform (without them the toolkit aborts before the
// child's first line), and still without the rest of this program's variables.
TEST_F(MascoteDesktopNoProcesso, TheChildGetsTheDesktopsVariablesAndNoOtherSecret) {
    const QString saida = pasta.filePath(u"ambiente.txt"_s);
    const QString espiao = pasta.filePath(u"espiao.sh"_s);
    {
        QFile f(espiao);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nenv > '" + saida.toUtf8() + "'\nexec sleep 30\n");
    }
    ASSERT_TRUE(QFile::setPermissions(espiao, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray displayAntes = qgetenv("DISPLAY");
    const bool tinhaDisplay = qEnvironmentVariableIsSet("DISPLAY");
    const auto restaurar = qScopeGuard([&] {
        if (tinhaDisplay)
            qputenv("DISPLAY", displayAntes);
        else
            qunsetenv("DISPLAY");
        qunsetenv("LUMORA_SEGREDO_DE_TESTE");
    });
    qputenv("DISPLAY", ":77");
    qputenv("LUMORA_SEGREDO_DE_TESTE", "nao-deve-chegar");
    apoio::anfitriaoDoMascote().programa = [espiao] { return espiao; };
    aguardar(m().atualizar(HumorDaSinapse::acenando, lia(), false, true));
    ASSERT_TRUE(aguardar(m().ligar(true)));
    ASSERT_TRUE(esperarAte(
        [&] {
            QFile f(saida);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("PATH=");
        },
        10'000));
    QFile f(saida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
    EXPECT_TRUE(linhas.contains(u"DISPLAY=:77"_s));
    EXPECT_TRUE(linhas.contains(u"QT_QPA_PLATFORM="_s + qEnvironmentVariable("QT_QPA_PLATFORM")));
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        EXPECT_TRUE(linhas.contains(u"XDG_RUNTIME_DIR="_s + qEnvironmentVariable("XDG_RUNTIME_DIR")));
    for (const QString& l : linhas)
        EXPECT_FALSE(l.startsWith(u"LUMORA_SEGREDO_DE_TESTE="_s)) << l.toStdString();
    EXPECT_TRUE(aguardar(m().ligar(false)));
}

TEST_F(MascoteDesktopNoProcesso, AChildWhoseParentStopsBeatingLeavesWithCodeZero) {
    // The child started by hand with a heartbeat nobody renews.
    const QString p = pasta.filePath(u"sinapse-mascote.json"_s);
    ArquivosDoMascote a(p);
    aguardar(a.gravar(MascoteDesktop::estadoPara(HumorDaSinapse::neutro, lia(), false, true)));
    aguardar(a.bater());
    nucleo::Pedido pedido;
    pedido.programa = QCoreApplication::applicationFilePath();
    pedido.argumentos = {u"--lumora-mascote="_s + p};
    pedido.saidasNulas = true;
    nucleo::Processo filho(pedido);
    QSignalSpy fim(&filho, &nucleo::Processo::terminou);
    ASSERT_TRUE(aguardar(filho.iniciar()));
    ASSERT_TRUE(fim.wait(8'000));
    EXPECT_TRUE(filho.saiuNormalmente());
    EXPECT_EQ(filho.codigoDeSaida(), 0);
}

// Which start follows an exit nobody asked for: doubling waits for short lives, a healthy run
// forgiving the count, giving up after five.
TEST(ReinicioDoMascote, ShortLivesWaitLongerUntilItGivesUpAndAHealthyRunStartsOver) {
    const struct {
        const char* caso;
        QList<qint64> vidas;
        QList<std::optional<qint64>> esperas;
    } casos[] = {
        {"one crash", {200}, {1000}},
        {"five in a row double", {10, 10, 10, 10, 10}, {1000, 2000, 4000, 8000, 16000}},
        {"the sixth gives up, and so does every later one",
         {10, 10, 10, 10, 10, 10, 10},
         {1000, 2000, 4000, 8000, 16000, std::nullopt, std::nullopt}},
        {"a minute-long run starts the count again", {10, 10, 60'000}, {1000, 2000, 1000}},
        {"just under a minute still counts", {10, 59'999}, {1000, 2000}},
        {"a healthy run after giving up revives it",
         {0, 0, 0, 0, 0, 0, 90'000},
         {1000, 2000, 4000, 8000, 16000, std::nullopt, 1000}},
    };
    for (const auto& c : casos) {
        ReinicioDoMascote r;
        QList<std::optional<qint64>> esperas;
        for (qint64 v : c.vidas)
            esperas << r.aoSair(v);
        EXPECT_EQ(esperas, c.esperas) << c.caso;
    }
}

// The controller on the manual clock with a real child that ignores the heartbeat (a shell
// that sleeps), killed with SIGKILL as a crash would end it.
TEST_F(MascoteDesktopNoProcesso, AKilledChildIsStartedAgainAfterItsWaitUntilItGivesUp) {
    const QString dorminhoco = escreverDorminhoco();
    ASSERT_FALSE(dorminhoco.isEmpty());
    const auto fim = noRelogioManual();
    relogio::RelogioManual& clock = *relogio::RelogioManual::atual();
    apoio::anfitriaoDoMascote().programa = [dorminhoco] { return dorminhoco; };
    aguardar(m().atualizar(HumorDaSinapse::neutro, lia(), false, true));
    ASSERT_TRUE(aguardar(m().ligar(true)));

    // Kills the running child and waits until the controller saw it go.
    const auto matar = [&] {
        nucleo::Processo* filho = m().filho();
        if (!filho) return false;
        QSignalSpy saiu(filho, &nucleo::Processo::terminou);
        if (::kill(pid_t(filho->pid()), SIGKILL) != 0) return false;
        return saiu.wait(10'000) && esperarAte([&] { return !m().ligado(); }, 5'000);
    };
    const auto voltou = [&] { return esperarAte([&] { return m().ligado(); }, 10'000); };
    for (const qint64 espera : {1000, 2000, 4000, 8000, 16000}) {
        const qint64 pidAntes = m().filho()->pid();
        ASSERT_TRUE(matar()) << espera;
        ASSERT_TRUE(m().reinicioPendente()) << espera;
        EXPECT_TRUE(clock.venceEm(espera)) << espera;
        // Not a moment before its wait.
        clock.avancar(espera - 1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(m().ligado()) << espera;
        clock.avancar(1);
        ASSERT_TRUE(voltou()) << espera;
        EXPECT_NE(m().filho()->pid(), pidAntes) << espera;
    }
    // The sixth short life in a row: no more starts, however long one waits.
    ASSERT_TRUE(matar());
    EXPECT_FALSE(m().reinicioPendente());
    clock.avancar(120'000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m().ligado());
    EXPECT_EQ(m().saidasSeguidas(), ReinicioDoMascote::kTentativas);

    // The state asks for the desktop again: a start now, and the count begins anew.
    ASSERT_TRUE(aguardar(m().ligar(true)));
    EXPECT_TRUE(m().ligado());
    EXPECT_EQ(m().saidasSeguidas(), 0);
    // A child that lived a minute waits the first wait again.
    ASSERT_TRUE(matar());
    clock.avancar(1000);
    ASSERT_TRUE(voltou());
    clock.avancar(60'000);
    ASSERT_TRUE(matar());
    EXPECT_TRUE(clock.venceEm(1000));

    // A stop while a start waits cancels it; a stopped child never comes back.
    EXPECT_TRUE(aguardar(m().ligar(false)));
    EXPECT_FALSE(m().reinicioPendente());
    clock.avancar(60'000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m().ligado());
    ASSERT_TRUE(aguardar(m().ligar(true)));
    EXPECT_TRUE(aguardar(m().ligar(false)));
    EXPECT_FALSE(m().ligado());
    EXPECT_FALSE(m().reinicioPendente());
}

// A controller let go while its child runs, and one let go while a start waits for its
// back-off: each ends its child at once, and neither starts one again, however long one waits.
TEST_F(MascoteDesktopNoProcesso, AControllerLetGoEndsItsChildAndNeverStartsAnother) {
    const QString dorminhoco = escreverDorminhoco();
    ASSERT_FALSE(dorminhoco.isEmpty());
    const auto fim = noRelogioManual();
    relogio::RelogioManual& clock = *relogio::RelogioManual::atual();
    const auto comecar = [&] {
        apoio::anfitriaoDoMascote().programa = [dorminhoco] { return dorminhoco; };
        apoio::anfitriaoDoMascote().pasta = [this] { return pasta.path(); };
        aguardar(m().atualizar(HumorDaSinapse::neutro, lia(), false, true));
        return aguardar(m().ligar(true)) && m().filho();
    };
    const auto vivo = [](qint64 pid) { return ::kill(pid_t(pid), 0) == 0; };

    ASSERT_TRUE(comecar());
    MascoteDesktop* solto = &m();
    const qint64 pid = m().filho()->pid();
    apoio::reiniciarMascoteDoPrograma();
    EXPECT_NE(&m(), solto);
    EXPECT_FALSE(m().ligado());
    EXPECT_FALSE(solto->ligado());
    EXPECT_FALSE(solto->filho());
    EXPECT_FALSE(vivo(pid)) << "the child of the controller let go is gone";

    // The child killed as a crash would: a start waits; letting go cancels it for good.
    ASSERT_TRUE(comecar());
    solto = &m();
    nucleo::Processo* filho = m().filho();
    QSignalSpy saiu(filho, &nucleo::Processo::terminou);
    ASSERT_EQ(::kill(pid_t(filho->pid()), SIGKILL), 0);
    ASSERT_TRUE(saiu.wait(10'000));
    ASSERT_TRUE(esperarAte([&] { return !solto->ligado(); }, 5'000));
    ASSERT_TRUE(solto->reinicioPendente());
    apoio::reiniciarMascoteDoPrograma();
    EXPECT_FALSE(solto->reinicioPendente());
    clock.avancar(120'000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(solto->ligado());
    EXPECT_FALSE(solto->filho());
    EXPECT_FALSE(m().ligado());
}

// The real mascot child (this program in mascot mode) on the real clock: a crash brings a new
// window back after the first wait, with its own start-up written again; a clean stop does not.
TEST_F(MascoteDesktopNoProcesso, TheMascotChildKilledComesBackAndAStoppedOneStaysClosed) {
    aguardar(m().atualizar(HumorDaSinapse::acenando, lia(), false, true));
    ASSERT_TRUE(aguardar(m().ligar(true)));
    const QString registro = pasta.filePath(u"sinapse-mascote.json.log"_s);
    ASSERT_TRUE(esperarAte([&] { return QFile::exists(registro); }, 15'000));
    ASSERT_TRUE(QFile::remove(registro));
    nucleo::Processo* primeiro = m().filho();
    ASSERT_TRUE(primeiro);
    const qint64 pid = primeiro->pid();
    QSignalSpy saiu(primeiro, &nucleo::Processo::terminou);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(saiu.wait(10'000));
    EXPECT_FALSE(m().ligado());
    EXPECT_TRUE(m().reinicioPendente());
    ASSERT_TRUE(esperarAte([&] { return m().ligado(); }, 10'000));
    EXPECT_NE(m().filho()->pid(), pid);
    // The new child started its window again.
    EXPECT_TRUE(esperarAte([&] { return QFile::exists(registro); }, 15'000));

    EXPECT_TRUE(aguardar(m().ligar(false)));
    EXPECT_FALSE(m().ligado());
    EXPECT_FALSE(m().reinicioPendente());
    EXPECT_EQ(m().saidasSeguidas(), 0);
}

} // namespace
