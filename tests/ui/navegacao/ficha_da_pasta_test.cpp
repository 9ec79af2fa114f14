/*
 * Checks the folder card in two ways: by calling the functions that choose its texts and colours,
 * and by opening it in a real window over fake services. The fixture's servicos supplies what the
 * card asks for, and a case replaces single entries before it opens the card. Opening starts a
 * coroutine that ends when the card closes, so each abrir is paired with a fechar on the same
 * Resultado. Metrics arrive asynchronously, which is why the cases wait for a child widget to
 * appear before they read it. Two later cases build the card directly from a set of facts, without
 * window or services.
 */
#include "ui/navegacao/ficha_da_pasta.h"

#include "apoio/captura.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "core/base/sinal_de_fim.h"
#include "sync/zu_sync.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The owner is the part that varies: the cloud's owner name makes the card take its state from the
// account's sessions, while a device name makes it depend on conectadoSsh.
Projeto ssh(const QString& dono) {
    Projeto p;
    p.nome = u"api-producao"_qs;
    p.onde = u"ssh"_qs;
    p.host = u"srv.exemplo.com"_qs;
    p.usuario = u"deploy"_qs;
    p.caminho = u"/srv/api"_qs;
    p.dono = dono;
    return p;
}

// Leaves onde at its default, which is what marks the place as a plain path on some device.
// Whether that device is this one is decided apart from this, by the daqui answer.
Projeto local(const QString& caminho, const QString& dono) {
    Projeto p;
    p.nome = u"site"_qs;
    p.caminho = caminho;
    p.dono = dono;
    return p;
}

// Tells the test that the card's coroutine has ended. rodar writes to it through a reference, so
// it must outlive the coroutine.
struct Resultado {
    bool fim = false;
};
// Takes the task by value so that it lives in this coroutine's own frame until it ends. QCoro
// tasks start at once and go on after the returned Task is dropped, so abrir can ignore the result
// and watch fim instead.
QCoro::Task<> rodar(QCoro::Task<> t, Resultado& r) {
    co_await std::move(t);
    r.fim = true;
}

class FichaTest : public ::testing::Test {
protected:
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        // The window owns gaveta, and gaveta owns cabecalho. The two raw pointers are therefore
        // valid only until TearDown resets janela.
        janela = std::make_unique<QWidget>();
        janela->resize(900, 760);
        gaveta = new QWidget(janela.get());
        gaveta->setGeometry(0, 0, 320, 760);
        cabecalho = new QWidget(gaveta);
        cabecalho->setGeometry(8, 60, 300, 32);
        janela->show();
        // These lambdas read the fixture's fields at the time of the call, so a case can change
        // conversas or daqui between two openings. metricas and sessoesDaNuvem are not set here;
        // the cases that need them supply their own.
        servicos.conversas = [this] { return conversas; };
        servicos.conversaAberta = [] { return QString(); };
        servicos.daquiMesmo = [this](const Projeto&) { return daqui; };
        servicos.conectadoSsh = [](const Projeto&) { return false; };
        servicos.ultimaConexao = [](const Projeto&) { return std::optional<qint64>(); };
    }
    void TearDown() override {
        janela.reset();
        // Objects handed to deleteLater wait for an event loop that the test does not run, so
        // their deletion is forced here, before the next case begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Looks the card up anew at each call and gives null when none is open, so the same call
    // serves as the test for "has it opened?".
    FichaDaPasta* ficha() const { return janela->findChild<FichaDaPasta*>(); }
    // Needs an open card that has the named tag: neither look-up is checked for null.
    QString textoDaTag(const char* nome) const {
        return ficha()
            ->findChild<QWidget*>(QString::fromLatin1(nome))
            ->findChild<QLabel*>(u"texto"_qs)
            ->text();
    }
    // Keeps the order in which the rows are found, so comparing the result with a list checks
    // their order as well as their names.
    QStringList rotulos() const {
        QStringList r;
        for (QWidget* l : ficha()->findChildren<QWidget*>(u"linha-da-ficha"_qs))
            r << l->findChild<QLabel*>(u"rotulo"_qs)->text();
        return r;
    }
    // Starts the card and returns once it is on screen or its task has ended without one. A failed
    // ASSERT leaves only this helper and not the calling test, so a case that goes on to use the
    // card may check ficha() itself.
    void abrir(const QString& pasta, std::optional<Projeto> projeto, int contagem, Resultado& r) {
        auto t =
            ficha_da_pasta::fichaDaPasta(gaveta, cabecalho, pasta, std::move(projeto), contagem, servicos);
        rodar(std::move(t), r);
        ASSERT_TRUE(apoio::girarAte([&] { return r.fim || ficha(); }));
    }
    // Closing the dropdown is what lets the card's task finish. Waiting for fim keeps r alive for
    // as long as rodar may still write to it; with no dropdown open, just the wait remains.
    void fechar(Resultado& r) {
        if (auto* d = largura::dropdownAberto(janela.get())) d->fechar();
        ASSERT_TRUE(apoio::girarAte([&] { return r.fim; }));
    }

    std::unique_ptr<QWidget> janela;
    QWidget* gaveta = nullptr;
    QWidget* cabecalho = nullptr;
    ServicosDaFicha servicos;
    QList<Conversation> conversas;
    // The answer daquiMesmo gives for whatever project it is asked about; false makes every
    // project belong to another device.
    bool daqui = true;
};

} // namespace

TEST_F(FichaTest, KindAndStateOfEachPlace) {
    using ficha_da_pasta::estadoDaFicha;
    using ficha_da_pasta::tipoProjetoNaFicha;
    // A path and a foreign owner alone would read as another device's project. Setting onde to
    // "rede" turns it into a shared one, with a green state.
    Projeto rede = local(u"/x"_qs, u"outro"_qs);
    rede.onde = u"rede"_qs;
    const struct {
        const char* caso;
        std::optional<Projeto> projeto;
        bool daqui;
        // No value means that the account gave no answer, shown as unavailable in a neutral
        // colour. A value of "sem sessão" means that it answered without a session for the host,
        // shown as disconnected in the error colour.
        std::optional<QString> nuvem;
        bool conectado;
        const char16_t* tipo;
        const char16_t* estado;
        CorDaFicha cor;
    } casos[] = {
        {"pasta simples", std::nullopt, true, std::nullopt, false, u"Pasta", u"Neste aparelho",
         CorDaFicha::verde},
        {"ssh na nuvem sem conta", ssh(u"lumora"_qs), true, std::nullopt, false, u"Projeto remoto (SSH)",
         u"Estado indisponível", CorDaFicha::neutra},
        {"ssh na nuvem sem sessão", ssh(u"lumora"_qs), true, u"sem sessão"_qs, false, u"Projeto remoto (SSH)",
         u"Desconectado", CorDaFicha::erro},
        {"ssh conectado", ssh(u"notebook"_qs), true, std::nullopt, true, u"Projeto remoto (SSH)",
         u"Conectado", CorDaFicha::verde},
        {"pasta em rede", rede, true, std::nullopt, false, u"Projeto compartilhado por outro aparelho",
         u"Compartilhado", CorDaFicha::verde},
        {"local de outro aparelho", local(u"/home/ana/site"_qs, u"desktop-ana"_qs), false, std::nullopt,
         false, u"Projeto de outro aparelho", u"Outro aparelho", CorDaFicha::neutra},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        FatosDaFicha f;
        f.projeto = c.projeto;
        f.daqui = c.daqui;
        f.estadoNuvem = c.nuvem;
        f.conectado = c.conectado;
        // The kind depends on the project and on daqui alone; the cloud and connection facts
        // affect only the state checked after it.
        EXPECT_EQ(tipoProjetoNaFicha(c.daqui, c.projeto), QString::fromUtf16(c.tipo));
        const EstadoDaFicha e = estadoDaFicha(f);
        EXPECT_EQ(e.rotulo, QString::fromUtf16(c.estado));
        EXPECT_EQ(e.cor, c.cor);
    }
    // Without an owner the name comes from the shape of the path: a drive letter with backslashes
    // gives a Windows computer, while "/home/ana" says too little and gives the general name.
    EXPECT_EQ(ficha_da_pasta::nomeDoAparelho(local(u"C:\\Users\\ana"_qs, QString())), u"Computador Windows");
    EXPECT_EQ(ficha_da_pasta::nomeDoAparelho(local(u"/home/ana"_qs, QString())), u"Outro aparelho");
}

TEST_F(FichaTest, CloudSessionsComeFromTheAccountAndTheLastMatchDecides) {
    apoio::ServidorSimulado conta;
    // The host appears twice, first "ligada" and then "desligada", with another host between them.
    // The later entry for srv.exemplo.com wins, so the card must say "Desconectado"; taking the
    // first match would say it is connected.
    conta.roteirizar("GET", u"/ssh-nuvem/sessoes"_qs,
                     apoio::Roteiro::json(200, R"({"data":[{"host":"srv.exemplo.com","estado":"ligada"},
                        {"host":"outro","estado":"ligada"},{"host":"srv.exemplo.com","estado":"desligada"}]})"));
    servicos.sessoesDaNuvem = [&conta]() -> QCoro::Task<std::optional<Json>> {
        // The client is a local of the coroutine, so it stays in the coroutine's frame, alive,
        // until the reply has come.
        ZuSync cliente(conta.url(), u"chave"_qs);
        co_return co_await cliente.nuvemSessoes();
    };
    Resultado r;
    abrir(u"api-producao"_qs, ssh(u"lumora"_qs), 2, r);
    ASSERT_TRUE(ficha());
    // One opening makes one request; a second look-up for the same card would fail here.
    EXPECT_EQ(conta.pedidosEm(u"/ssh-nuvem/sessoes"_qs).size(), 1);
    EXPECT_EQ(textoDaTag("tag-estado"), u"Desconectado");
    fechar(r);

    // Signed out: no look-up, the state is unavailable.
    servicos.sessoesDaNuvem = []() -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
    Resultado semConta;
    abrir(u"api-producao"_qs, ssh(u"lumora"_qs), 2, semConta);
    EXPECT_EQ(textoDaTag("tag-estado"), u"Estado indisponível");
    EXPECT_TRUE(rotulos().contains(u"Servidor"_qs));
    EXPECT_TRUE(rotulos().contains(u"Hospedado por"_qs));
    ASSERT_TRUE(apoio::girarAte([&] { return ficha()->findChild<QLabel*>(u"metricas-indisponiveis"_qs); }))
        << "an SSH place without an open connection has no metrics";
    fechar(semConta);

    // An answer with an empty list and an answer with no "data" field both count as "no session".
    // This differs from having no answer at all, which the signed-out part above shows as
    // unavailable.
    EXPECT_EQ(ficha_da_pasta::estadoDaNuvemDe(json::ler(QByteArrayLiteral(R"({"data":[]})")), u"h"_qs),
              u"sem sessão");
    EXPECT_EQ(ficha_da_pasta::estadoDaNuvemDe(json::ler(QByteArrayLiteral(R"({})")), u"h"_qs), u"sem sessão");
}

TEST_F(FichaTest, PlainFolderAndAnotherDevicesProjectShowTheirRowsAndNoMetrics) {
    // The two conversations differ in both times, and both carry the folder's name. That gives the
    // card the values for its "Mais antiga" and "Última atividade" rows.
    Conversation velha(u"a"_qs, u"A"_qs, u"p"_qs, u"m"_qs, 1'700'000'000'000, 1'700'000'100'000, QString());
    velha.projeto = u"Viagens"_qs;
    Conversation nova(u"b"_qs, u"B"_qs, u"p"_qs, u"m"_qs, 1'700'100'000'000, 1'700'200'000'000, QString());
    nova.projeto = u"Viagens"_qs;
    conversas = {velha, nova};
    Resultado r;
    abrir(u"Viagens"_qs, std::nullopt, 2, r);
    EXPECT_EQ(textoDaTag("tag-tipo"), u"Pasta");
    EXPECT_EQ(textoDaTag("tag-estado"), u"Neste aparelho");
    // A plain folder has no project, so it gets no rows about a device or a server.
    EXPECT_EQ(rotulos(), (QStringList{u"Conversas"_qs, u"Mais antiga"_qs, u"Última atividade"_qs}));
    ASSERT_TRUE(ficha()->findChild<QLabel*>(u"metricas-indisponiveis"_qs));
    fechar(r);

    // Conversations not in memory: only the drawer's count.
    conversas.clear();
    // With the list empty, the 5 passed to abrir is the only source for the count, and the two
    // rows about times disappear because nothing can supply them.
    daqui = false;
    // This service exists to fail the case if it is called. The card must decide from daqui alone
    // that the path "/home/ana/site" is not to be read on this device.
    servicos.metricas = [](Projeto) -> QCoro::Task<std::optional<MetricasProjeto>> {
        ADD_FAILURE() << "another device's project is never measured here";
        co_return std::nullopt;
    };
    Resultado outro;
    abrir(u"site"_qs, local(u"/home/ana/site"_qs, u"desktop-ana"_qs), 5, outro);
    EXPECT_EQ(textoDaTag("tag-estado"), u"Outro aparelho");
    EXPECT_EQ(rotulos(), (QStringList{u"Conversas"_qs, u"Aparelho"_qs, u"Pasta no aparelho"_qs}));
    EXPECT_TRUE(ficha()->findChild<QLabel*>(u"metricas-indisponiveis"_qs));
    fechar(outro);
}

TEST_F(FichaTest, MetricsChipsOfALocalFolder) {
    // Only the fields set here become chips, hence the two expected below. A change count of 0 is
    // a known value and still gets a chip, in green, whereas an unset field gets none. The partial
    // flag adds the "+" to the file count.
    MetricasProjeto grande;
    grande.arquivos = 1200;
    grande.parcial = true;
    grande.alteracoesLocais = 0;
    const auto chips = ficha_da_pasta::chips(grande);
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0].texto, u"1200+ arquivos");
    EXPECT_EQ(chips[1].texto, u"0 alterações locais");
    EXPECT_EQ(chips[1].cor, CorDaFicha::verde);
    EXPECT_TRUE(MetricasProjeto{}.vazia());
    // A system name made of blanks counts as no data, so it cannot produce an empty-looking chip
    // on its own.
    MetricasProjeto soEspacos;
    soEspacos.sistema = u"  "_qs;
    EXPECT_TRUE(soEspacos.vazia());

    // The edges of the size format: a negative size becomes "0 B", 1023 stays in bytes because a
    // KB starts at 1024, and 1536 / 1024 gives "1.5 KB". The last value needs qint64 before the
    // shift, since 3 << 40 does not fit in an int.
    const struct {
        qint64 bytes;
        const char* texto;
    } tamanhos[] = {{-5, "0 B"},
                    {1023, "1023 B"},
                    {1536, "1.5 KB"},
                    {5 * 1024 * 1024, "5.0 MB"},
                    {qint64(3) << 40, "3.0 TB"}};
    for (const auto& t : tamanhos)
        EXPECT_EQ(metricas_projeto::formatarBytesProjeto(t.bytes), QString::fromLatin1(t.texto));

    // A real folder of this device: files counted, its note shown when partial.
    QTemporaryDir pasta;
    // Two files of ten bytes each give the 20 bytes expected below. Each QFile closes at the end
    // of its round, which writes its buffer to disk before the folder is measured.
    for (const QString nome : {u"a.txt"_qs, u"b.txt"_qs}) {
        QFile f(pasta.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0123456789");
    }
    const auto medidas = apoio::aguardar(metricas_projeto::coletarMetricasProjetoLocal(pasta.path()));
    ASSERT_TRUE(medidas);
    EXPECT_EQ(medidas->arquivos, 2);
    EXPECT_EQ(medidas->bytes, 20);
    EXPECT_FALSE(medidas->parcial);
    // A folder that does not exist gives no result, not a result full of zeros, so the card can
    // tell "unavailable" from "empty".
    EXPECT_FALSE(apoio::aguardar(metricas_projeto::coletarMetricasProjetoLocal(pasta.filePath(u"nada"_qs))));

    // Fixed figures in place of the measured ones keep the screenshots the same from run to run.
    // parcial is set so that the note about a partial count shows too.
    servicos.metricas = [](Projeto) -> QCoro::Task<std::optional<MetricasProjeto>> {
        MetricasProjeto m;
        m.arquivos = 1200;
        m.parcial = true;
        m.bytes = 48 * 1024 * 1024;
        m.bytesLivres = qint64(120) << 30;
        m.sistema = u"Debian GNU/Linux 12"_qs;
        m.arquitetura = u"x86_64"_qs;
        m.alteracoesLocais = 3;
        m.ultimaEdicaoMs = 1'709'647'620'000;
        co_return m;
    };
    for (const bool escuro : {false, true}) {
        // The theme is applied before the card opens, so that the card is built with its colours.
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        Resultado r;
        abrir(u"site"_qs, local(pasta.path(), u"este"_qs), 4, r);
        // The chips replace the waiting state only when the metrics task delivers, so they may be
        // missing right after abrir returns.
        ASSERT_TRUE(apoio::girarAte([&] { return ficha()->findChild<QWidget*>(u"chips"_qs); }));
        EXPECT_TRUE(ficha()->findChild<QLabel*>(u"nota-parcial"_qs));
        QCoreApplication::processEvents();
        apoio::salvarCaptura(janela.get(), escuro ? u"ficha_da_pasta_escuro"_qs : u"ficha_da_pasta_claro"_qs);
        fechar(r);
    }
}

TEST_F(FichaTest, AnSshProjectIsMeasuredOnlyWhileItsServerIsConnected) {
    QStringList pedidos;
    // Records each request as "host:path", which lets the case prove both that a measurement was
    // made and that none was.
    servicos.metricas = [&pedidos](Projeto p) -> QCoro::Task<std::optional<MetricasProjeto>> {
        pedidos << p.host + u':' + p.caminho;
        MetricasProjeto m;
        m.arquivos = 812;
        m.bytes = 37 * 1024 * 1024;
        m.bytesLivres = qint64(61) << 30;
        m.sistema = u"Ubuntu 22.04.4 LTS"_qs;
        m.arquitetura = u"aarch64"_qs;
        m.alteracoesLocais = 5;
        co_return m;
    };
    // Not connected: no connection is opened for the card, and it says the figures are unavailable.
    Resultado longe;
    // The owner is a device, so the connection answer decides, and SetUp's conectadoSsh says
    // false.
    abrir(u"api-producao"_qs, ssh(u"notebook"_qs), 2, longe);
    EXPECT_TRUE(ficha()->findChild<QLabel*>(u"metricas-indisponiveis"_qs));
    fechar(longe);
    // Checked after the card has closed, so a request made at any moment while it was open would
    // be in the list.
    EXPECT_TRUE(pedidos.isEmpty());

    servicos.conectadoSsh = [](const Projeto&) { return true; };
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        Resultado r;
        abrir(u"api-producao"_qs, ssh(u"notebook"_qs), 2, r);
        ASSERT_TRUE(apoio::girarAte([&] { return ficha()->findChild<QWidget*>(u"chips"_qs); }));
        QStringList textos;
        // Labels without text are skipped, leaving the words that a person would read on the
        // chips.
        for (const QLabel* l : ficha()->findChild<QWidget*>(u"chips"_qs)->findChildren<QLabel*>())
            if (!l->text().isEmpty()) textos << l->text();
        EXPECT_TRUE(textos.contains(u"812 arquivos"_qs)) << textos.join(u" | ").toStdString();
        EXPECT_TRUE(textos.contains(u"Ubuntu 22.04.4 LTS"_qs)) << textos.join(u" | ").toStdString();
        EXPECT_TRUE(textos.contains(u"5 alterações locais"_qs)) << textos.join(u" | ").toStdString();
        // The panel takes the card's new height once the figures are in.
        apoio::girarAte([] { return false; }, 150);
        // Climbs from the card to the ancestor directly under the window, which is the whole
        // dropdown panel, so the capture includes its frame and not just the card.
        QWidget* painel = ficha()->parentWidget();
        while (painel->parentWidget() && painel->parentWidget() != janela.get())
            painel = painel->parentWidget();
        apoio::salvarCaptura(painel, escuro ? u"ficha_ssh_escuro"_qs : u"ficha_ssh_claro"_qs);
        fechar(r);
    }
    // One request for each of the two connected openings, one per theme. The disconnected opening
    // added nothing, and neither card asked twice.
    EXPECT_EQ(pedidos, (QStringList{u"srv.exemplo.com:/srv/api"_qs, u"srv.exemplo.com:/srv/api"_qs}));
}

TEST_F(FichaTest, MetricsArrivingLateGrowTheOpenCardToShowEveryChipRow) {
    // The figures come only after the card has opened and settled at its first height.
    auto chegou = std::make_shared<SinalDeFim>();
    servicos.conectadoSsh = [](const Projeto&) { return true; };
    // chegou is captured by reference, so each opening waits on the signal made for its own round
    // and not on the first one.
    servicos.metricas = [&chegou](Projeto) -> QCoro::Task<std::optional<MetricasProjeto>> {
        co_await chegou->aguardar();
        MetricasProjeto m;
        // Large figures and a long system name make the chips too wide for a single row, which the
        // height checks below rely on.
        m.arquivos = 81'234;
        m.bytes = qint64(37) << 30;
        m.bytesLivres = qint64(612) << 30;
        m.sistema = u"Ubuntu 22.04.4 LTS (Jammy Jellyfish)"_qs;
        m.arquitetura = u"aarch64"_qs;
        m.alteracoesLocais = 125;
        co_return m;
    };
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // A signal that has been completed would let the next round's metrics through at once, and
        // the card would have no earlier height to grow from.
        chegou = std::make_shared<SinalDeFim>();
        Resultado r;
        abrir(u"api-producao"_qs, ssh(u"notebook"_qs), 2, r);
        // Proves that the card is still waiting for its figures; without this the growth measured
        // below could have happened already.
        ASSERT_TRUE(ficha()->findChild<QLabel*>(u"lendo"_qs));
        // The card sits in the scroll area's viewport, so the area is two parents up. The cast
        // gives null if that nesting changes, and the next line stops the case.
        auto* rolagem = qobject_cast<QScrollArea*>(ficha()->parentWidget()->parentWidget());
        ASSERT_TRUE(rolagem);
        auto* d = largura::dropdownAberto(janela.get());
        ASSERT_TRUE(d);
        // The panel's height is taken only after its entrance has ended, because a height read
        // halfway through would make "taller than before" true without any chips.
        ASSERT_TRUE(apoio::girarAte([&] { return !d->entrando(); }));
        const int antes = rolagem->height();

        chegou->completar();
        ASSERT_TRUE(apoio::girarAte([&] { return ficha()->findChild<QWidget*>(u"chips"_qs); }));
        QWidget* chips = ficha()->findChild<QWidget*>(u"chips"_qs);
        const int larguraDosChips = chips->width();
        // The card is taller now, and shows the whole card: both chip rows and what follows them.
        EXPECT_TRUE(apoio::girarAte([&] {
            // Both conditions are needed: growing a little would satisfy the first, while the
            // second asks for a viewport at least as tall as the card wants at its present width.
            return rolagem->height() > antes &&
                   rolagem->viewport()->height() >= ficha()->heightForWidth(rolagem->viewport()->width());
        })) << antes << " -> " << rolagem->height() << ", card " << ficha()->heightForWidth(rolagem->viewport()->width());
        // Compares the height the chips need at their width with that of a single chip. Anything
        // greater means that they wrapped, so the case really exercises more than one row.
        EXPECT_GT(chips->heightForWidth(larguraDosChips), chips->findChildren<QWidget*>().first()->sizeHint().height())
            << "the chips take two rows here";
        // The needed height above is a wish; this checks that the layout really gave the chips
        // that much room.
        EXPECT_GE(chips->height(), chips->heightForWidth(chips->width()));
        EXPECT_FALSE(rolagem->verticalScrollBar()->isVisible());
        QWidget* painel = ficha()->parentWidget();
        while (painel->parentWidget() && painel->parentWidget() != janela.get())
            painel = painel->parentWidget();
        apoio::salvarCaptura(painel, escuro ? u"ficha_metricas_tardias_escuro"_qs : u"ficha_metricas_tardias_claro"_qs);
        fechar(r);
    }
}

TEST_F(FichaTest, ShowsNoPortugueseInOtherLanguages) {
    // The optional times and the metrics are filled in so that their rows, chips and partial note
    // are also searched for Portuguese left behind.
    FatosDaFicha f;
    f.pasta = u"api-producao"_qs;
    f.projeto = ssh(u"notebook"_qs);
    f.contagem = 3;
    f.maisAntigaMs = 1'700'000'000'000;
    f.ultimaAtividadeMs = 1'700'000'100'000;
    f.ultimaConexaoMs = 1'700'000'200'000;
    MetricasProjeto m;
    m.arquivos = 10;
    m.bytes = 2048;
    m.bytesLivres = 4096;
    m.alteracoesLocais = 1;
    m.parcial = true;
    // Names and values that stay as they are.
    const QStringList nomes{u"api-producao"_qs, u"deploy@srv.exemplo.com"_qs, u"/srv/api"_qs, u"notebook"_qs};
    for (const char* codigo : {"en", "ja"}) {
        SCOPED_TRACE(codigo);
        // The card is built inside the callback, so its texts are made when naoTraduzidos asks for
        // them and not before. What comes back is the texts that were not translated, minus the
        // names listed above.
        const auto sobras = apoio::naoTraduzidos(
            [&]() -> std::unique_ptr<QWidget> {
                auto ficha = std::make_unique<FichaDaPasta>(f);
                ficha->mostrarMetricas(m);
                ficha->resize(420, 600);
                return ficha;
            },
            QString::fromUtf8(codigo), nomes);
        EXPECT_TRUE(sobras.isEmpty()) << sobras.join(u" | "_qs).toStdString();
    }
}

TEST_F(FichaTest, AMissionShowsItsCycleExecutorLastCheckpointAndNextStep) {
    FatosDaFicha f;
    f.pasta = u"site"_qs;
    f.projeto = local(u"/home/ana/site"_qs, QString());
    f.contagem = 1;
    MissaoLonga m;
    m.id = u"ml-1-c"_qs;
    m.conversaId = u"c"_qs;
    m.ciclo = 4;
    m.estado = EstadoMissaoLonga::aguardandoTarefa;
    // The executor has both a readable name and an id. They are given different values so that the
    // check below can tell which of the two the row shows.
    m.executor = u"linux local"_qs;
    m.executorId = u"local:aparelho-1"_qs;
    m.ultimoCheckpoint = u"r-7f3a"_qs;
    m.proximoPasso = u"Outras tarefas duráveis ainda estão em execução."_qs;
    f.missao = m;
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        auto ficha = std::make_unique<FichaDaPasta>(f);
        ficha->resize(420, 520);
        ficha->show();
        QCoreApplication::processEvents();
        QStringList rotulos;
        QStringList valores;
        // Label and value are added together for each row, so the same index in both lists means
        // the same row. The checks below find a value through its label and do not depend on row
        // order.
        for (QWidget* l : ficha->findChildren<QWidget*>(u"linha-da-ficha"_qs)) {
            rotulos << l->findChild<QLabel*>(u"rotulo"_qs)->text();
            valores << l->findChild<QLabel*>(u"valor"_qs)->text();
        }
        const qsizetype i = rotulos.indexOf(u"Último checkpoint"_qs);
        ASSERT_GE(i, 0) << rotulos.join(u", "_qs).toStdString();
        EXPECT_EQ(valores[i], u"r-7f3a"_qs);
        EXPECT_EQ(valores[rotulos.indexOf(u"Executor"_qs)], u"linux local"_qs) << "the readable name";
        EXPECT_EQ(valores[rotulos.indexOf(u"Próximo passo"_qs)], m.proximoPasso);
        // The row joins two facts, the cycle number 4 and the state aguardandoTarefa, and shows
        // the state in words instead of its internal name.
        EXPECT_EQ(valores[rotulos.indexOf(u"Ciclo"_qs)], u"4 · aguardando processo"_qs) << "a readable state";
        // The next step is a long sentence, so at a width of 420 this is where a row that cuts its
        // text instead of wrapping it would be caught.
        EXPECT_TRUE(apoio::cortados(ficha.get()).isEmpty());
        apoio::salvarCaptura(ficha.get(), modo == tema::Modo::claro ? u"ficha_missao_claro"_qs : u"ficha_missao_escuro"_qs);
    }
    // Another language shows the step and the row's name translated; the checkpoint id stays.
    const auto sobras = apoio::naoTraduzidos(
        [&]() -> std::unique_ptr<QWidget> {
            // The facts are the same as above, so the next step, which arrives as Portuguese text,
            // must itself come out translated on the card.
            auto ficha = std::make_unique<FichaDaPasta>(f);
            ficha->resize(420, 520);
            return ficha;
        },
        // "Executor" is the same word in English.
        u"en"_qs, {u"site"_qs, u"/home/ana/site"_qs, u"r-7f3a"_qs, u"linux local"_qs, u"Executor"_qs});
    EXPECT_TRUE(sobras.isEmpty()) << sobras.join(u" | "_qs).toStdString();
}
