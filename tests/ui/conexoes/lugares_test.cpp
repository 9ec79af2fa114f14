// The workspaces centre as a person uses it: the places list's layouts, summary, filters and
// menus; a place's detail with its paging, journal texts and name prompt; and the connections
// list against a loopback stand-in of the account server (cloud sessions, team rooms, PC
// checks, putting a connection into the cloud and taking it out, removing one).

#include "apoio/banco_de_teste.h"
#include "apoio/captura.h"
#include "apoio/raiz_nova.h"
#include "apoio/traducao.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/texto/idioma.h"
#include "ui/conexoes/conexoes_central.h"
#include "ui/conexoes/conexoes_detalhe.h"
#include "ui/conexoes/conexoes_page.h"

#include "apoio/conta_simulada.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/relogio.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_erro.h"
#include "core/terminal/terminal.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/chat_compartilhado.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/equipe/chat_compartilhado_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;

namespace {

void capturar(QWidget& tela, const QString& nome) {
    const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
    if (pasta.isEmpty()) return;
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        tela.update();
        girarAte([] { return false; }, 150);
        QDir().mkpath(pasta);
        tela.grab().save(QDir(pasta).filePath(nome + (escuro ? u"_escuro.png"_s : u"_claro.png"_s)));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

LugarDeTrabalho lugar(const QString& id, const QString& titulo, TipoDeLugar tipo, EstadoDoLugar estado,
                      const QString& subtitulo = u"/home/ana"_s) {
    LugarDeTrabalho l;
    l.id = id;
    l.titulo = titulo;
    l.subtitulo = subtitulo;
    l.tipo = tipo;
    l.estado = estado;
    l.dono = u"Este computador"_s;
    l.conversas = 3;
    l.tarefas = 1;
    return l;
}

QList<LugarDeTrabalho> seteLugares() {
    using T = TipoDeLugar;
    using E = EstadoDoLugar;
    return {lugar(u"projeto:a"_s, u"<b>app</b>"_s, T::projeto, E::desconhecido),
            lugar(u"projeto:b"_s, u"site"_s, T::projeto, E::desconhecido),
            lugar(u"pasta:Ideias"_s, u"Ideias"_s, T::pasta, E::desconhecido, u"Pasta de conversas"_s),
            lugar(u"projeto:s1"_s, u"produção"_s, T::ssh, E::conectado, u"ana@prod.example"_s),
            lugar(u"projeto:s2"_s, u"teste"_s, T::ssh, E::conectando, u"ana@teste.example:2222"_s),
            lugar(u"projeto:s3"_s, u"backup"_s, T::ssh, E::erro, u"root@10.0.0.5"_s),
            lugar(u"equipe-pc:e:h"_s, u"PC de Bia"_s, T::compartilhada, E::conectado, u"IA compartilhada pela equipe"_s)};
}

struct Central {
    QList<QPair<QString, AcaoDoLugar>> acoes;
    QList<AbaDeLugares> adicoes;
    QStringList selecionados;
    std::unique_ptr<CentralDeLugares> tela;

    explicit Central(QList<LugarDeTrabalho> lugares) {
        EntradasDaCentral e;
        e.lugares = std::move(lugares);
        e.detalheDe = [](const LugarDeTrabalho& l) {
            EntradasDoDetalhe d;
            d.lugar = l;
            d.fatos << qMakePair(u"Tipo"_s, lugares_trabalho::rotuloDoTipo(l.tipo));
            d.cerca = u"Sem cerca local adicional. As permissões do sistema continuam valendo."_s;
            return new DetalheDoLugar(d);
        };
        e.aoAdicionar = [this](AbaDeLugares a, QWidget*) { adicoes << a; };
        e.aoAgir = [this](const LugarDeTrabalho& l, AcaoDoLugar a, QWidget*) { acoes << qMakePair(l.id, a); };
        e.aoSelecionar = [this](const LugarDeTrabalho& l) { selecionados << l.id; };
        entradas = e;
        tela = std::make_unique<CentralDeLugares>(std::move(e));
    }
    // New inputs from the connections list, as after a look-up.
    void reconstruir() { tela->definir(entradas); }
    EntradasDaCentral entradas;
    void largura(int w) {
        tela->resize(w, 640);
        tela->show();
        QCoreApplication::processEvents();
    }
    QWidget* lista() const { return tela->findChild<QScrollArea*>(u"central-lista"_s); }
    QWidget* detalhe() const { return tela->findChild<DetalheDoLugar*>(); }
    QString resumo() const { return tela->findChild<QLabel*>(u"central-resumo"_s)->text(); }
};

} // namespace

// The place's ⋮ menu wears the theme's menu (its surface, border and rows) in both themes,
// though the centre has a sheet of its own.
TEST(CentralDeLugares, ThePlacesMenuWearsTheTheme) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        Central c(seteLugares());
        c.largura(1200);
        QToolButton* mais = c.tela->findChild<QToolButton*>(u"mais"_s);
        ASSERT_TRUE(mais);
        QString estilo;
        QImage imagem;
        QTimer::singleShot(200, c.tela.get(), [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                estilo = menu->styleSheet();
                imagem = menu->grab().toImage();
                apoio::salvarCaptura(imagem, escuro ? u"menu-do-lugar-escuro"_s : u"menu-do-lugar-claro"_s);
                menu->close();
            }
        });
        QTest::mouseClick(mais, Qt::LeftButton);
        EXPECT_EQ(estilo, tema::atual().estiloDeMenu());
        ASSERT_FALSE(imagem.isNull());
        // The middle of the menu's left margin is the theme's menu surface.
        const QColor fundo = imagem.pixelColor(imagem.width() / 2, 2 + tema::espaco::xs / 2 + 1);
        EXPECT_LE(std::abs(fundo.lightness() - tema::atual().cores().dialogo.lightness()), 8)
            << fundo.name().toStdString() << " vs " << tema::atual().cores().dialogo.name().toStdString();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST(CentralDeLugares, LayoutFollowsTheAvailableWidth) {
    Central c(seteLugares());
    struct Caso {
        int largura;
        bool largo;
        int lista;
    };
    for (const Caso& k : {Caso{899, false, 899}, Caso{900, true, 387}, Caso{2000, true, 480}, Caso{500, false, 500}}) {
        c.largura(k.largura);
        EXPECT_EQ(c.tela->emLayoutLargo(), k.largo) << k.largura;
        ASSERT_TRUE(c.lista()) << k.largura;
        EXPECT_EQ(c.lista()->width(), k.lista) << k.largura;
        // Wide: the first shown place is selected and its detail stands beside the list.
        EXPECT_EQ(bool(c.detalhe()), k.largo) << k.largura;
    }
    c.largura(1200);
    capturar(*c.tela, u"central_1200"_s);
    c.largura(500);
    capturar(*c.tela, u"central_500"_s);
    EXPECT_EQ(conexoes_central::larguraDaLista(900), 387);
    EXPECT_EQ(conexoes_central::larguraDaLista(600), 340);
}

TEST(CentralDeLugares, SummaryFiltersAndTheEmptyState) {
    Central c(seteLugares());
    c.largura(1000);
    EXPECT_EQ(c.resumo(), u"7 lugares · 2 conectados");
    EXPECT_FALSE(c.tela->findChild<QPushButton*>(u"central-limpar"_s)->isVisible());

    c.tela->definirBusca(u"nada-assim"_s);
    auto* titulo = c.tela->findChild<QLabel*>(u"central-vazio-titulo"_s);
    ASSERT_TRUE(titulo);
    EXPECT_EQ(titulo->text(), u"Nenhum lugar corresponde aos filtros.");
    EXPECT_FALSE(c.tela->findChild<QPushButton*>(u"central-vazio-adicionar"_s)) << "no add button while filtered";
    EXPECT_EQ(c.resumo(), u"0 lugares · 0 conectados");
    capturar(*c.tela, u"central_filtros_vazio"_s);
    QTest::mouseClick(c.tela->findChild<QPushButton*>(u"central-limpar"_s), Qt::LeftButton);
    EXPECT_EQ(c.tela->mostrados().size(), 7);
    EXPECT_TRUE(c.tela->findChild<QLineEdit*>(u"central-busca"_s)->text().isEmpty());

    c.tela->filtrarEstado(EstadoDoLugar::conectado);
    EXPECT_EQ(c.resumo(), u"2 lugares · 2 conectados");
    c.tela->escolherAba(AbaDeLugares::ssh);
    EXPECT_EQ(c.resumo(), u"1 lugares · 1 conectados") << "the tab and the filter both apply";
    c.tela->limparFiltros();
    EXPECT_EQ(c.tela->aba(), AbaDeLugares::ssh) << "clearing keeps the tab";

    // No place at all: the tab's own add button.
    Central vazia({});
    vazia.largura(1000);
    vazia.tela->escolherAba(AbaDeLugares::compartilhadas);
    auto* adicionar = vazia.tela->findChild<QPushButton*>(u"central-vazio-adicionar"_s);
    ASSERT_TRUE(adicionar);
    EXPECT_EQ(adicionar->text(), u"Conectar a um PC compartilhado");
    EXPECT_EQ(vazia.tela->findChild<QLabel*>(u"central-vazio-titulo"_s)->text(), u"Seu próximo lugar começa aqui.");
    QTest::mouseClick(adicionar, Qt::LeftButton);
    EXPECT_EQ(vazia.adicoes, QList<AbaDeLugares>{AbaDeLugares::compartilhadas});
    capturar(*vazia.tela, u"central_vazia"_s);
}

TEST(CentralDeLugares, NarrowSelectionMenusAndAges) {
    Central c(seteLugares());
    c.largura(600);
    EXPECT_FALSE(c.detalhe());
    QWidget* linha = c.tela->findChild<QWidget*>(u"lugar:projeto:b"_s);
    ASSERT_TRUE(linha);
    QTest::mouseClick(linha, Qt::LeftButton);
    ASSERT_TRUE(c.detalhe());
    EXPECT_EQ(c.detalhe()->findChild<QLabel*>(u"detalhe-titulo"_s)->text(), u"site");
    EXPECT_TRUE(c.tela->findChild<QPushButton*>(u"central-voltar"_s));
    EXPECT_EQ(c.selecionados, QStringList{u"projeto:b"_s});
    capturar(*c.tela, u"central_estreita_detalhe"_s);
    c.tela->escolherAba(AbaDeLugares::projetos);
    EXPECT_FALSE(c.detalhe()) << "a new tab brings the list back";
    EXPECT_TRUE(c.lista());

    const auto menu = [](const LugarDeTrabalho& l) { return CentralDeLugares::acoesDoMenu(l); };
    using A = AcaoDoLugar;
    const QList<LugarDeTrabalho> ls = seteLugares();
    EXPECT_EQ(menu(ls[4]), (QList<A>{A::editar, A::renomear, A::duplicar, A::conversa, A::remover}))
        << "connecting: no connect entry";
    EXPECT_EQ(menu(ls[3]), (QList<A>{A::desconectar, A::editar, A::renomear, A::duplicar, A::conversa, A::remover}));
    EXPECT_EQ(menu(ls[2]), QList<A>{A::conversa});
    EXPECT_EQ(menu(ls[6]), QList<A>{A::conversa});
    EXPECT_EQ(menu(ls[0]), (QList<A>{A::conversa, A::remover}));

    const QDateTime agora = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    EXPECT_EQ(conexoes_central::tempoParaTeste(agora.addSecs(-59), agora), u"<1m");
    EXPECT_EQ(conexoes_central::tempoParaTeste(agora.addSecs(-61 * 60), agora), u"1h");
    EXPECT_EQ(conexoes_central::tempoParaTeste(agora.addSecs(-5 * 60), agora), u"5m");
    EXPECT_EQ(conexoes_central::tempoParaTeste(agora.addSecs(-25 * 3600), agora), u"1d");
    EXPECT_EQ(conexoes_central::tempoParaTeste(agora.addSecs(30), agora), u"<1m");
}

// A rebuild (a look-up's answer) keeps the shown place's detail as the person left it; another
// place starts afresh.
TEST(CentralDeLugares, ARebuildKeepsTheDetailsTabAndAnotherPlaceStartsOver) {
    Central c(seteLugares());
    c.largura(1200);
    auto* d = qobject_cast<DetalheDoLugar*>(c.detalhe());
    ASSERT_TRUE(d);
    d->escolherAba(3);
    d->copiarDiagnostico();
    c.reconstruir();
    d = qobject_cast<DetalheDoLugar*>(c.detalhe());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->aba(), 3);
    EXPECT_TRUE(d->copiado());
    c.tela->selecionar(u"projeto:s1"_s);
    d = qobject_cast<DetalheDoLugar*>(c.detalhe());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->aba(), 0);
    EXPECT_FALSE(d->copiado());
    EXPECT_EQ(d->findChild<QToolButton*>(u"detalhe-diagnostico"_s)->toolTip(), u"Copiar diagnóstico");
}

namespace {

EntradasDoDetalhe detalheCom(int conversas) {
    EntradasDoDetalhe d;
    d.lugar = lugar(u"projeto:s1"_s, u"produção"_s, TipoDeLugar::ssh, EstadoDoLugar::erro, u"ana@prod.example"_s);
    for (int i = 0; i < conversas; ++i)
        d.conversas << AtividadeDoLugar{u"conversa "_s + QString::number(i), u"2024-01-01"_s, {}};
    d.tarefas << AtividadeDoLugar{u"migrar"_s, u"Em andamento"_s, {}} << AtividadeDoLugar{u"limpar"_s, u"Pausada"_s, {}};
    d.cerca =
        u"Aqui, o que pode ser lido ou alterado depende das permissões da sua conta no servidor. As pastas que você liberou neste computador não valem lá."_s;
    const QDateTime em = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    RegistroDeConexao rede{u"ssh:ana@prod.example:22"_s, EventoDeConexao::erro, em, FalhaDeConexao::rede, {}, {}};
    RegistroDeConexao semFalha{u"ssh:ana@prod.example:22"_s, EventoDeConexao::erro, em, {}, {}, {}};
    RegistroDeConexao comando{u"ssh:ana@prod.example:22"_s, EventoDeConexao::comando, em, {}, 1530, 0};
    RegistroDeConexao conectando{u"ssh:ana@prod.example:22"_s, EventoDeConexao::conectando, em, {}, {}, {}};
    d.eventos << rede << semFalha << comando << conectando;
    return d;
}

QStringList textos(QWidget& w, const QString& nomeDoPai, const QString& nome) {
    QStringList r;
    for (QWidget* pai : w.findChildren<QWidget*>(nomeDoPai))
        for (QLabel* l : pai->findChildren<QLabel*>(nome))
            r << l->text();
    return r;
}

} // namespace

TEST(DetalheDoLugar, PagesByFiftyAndResetsOnATabSwitch) {
    DetalheDoLugar d(detalheCom(120));
    d.resize(620, 700);
    d.show();
    EXPECT_TRUE(d.findChild<QLabel*>(u"detalhe-atividade"_s)->text() == u"120 conversas · 2 tarefas longas");
    capturar(d, u"detalhe_visao_geral"_s);
    const auto linhas = [&d] { return int(d.findChildren<QWidget*>(u"atividade"_s).size()); };
    d.escolherAba(1);
    EXPECT_EQ(linhas(), 50);
    for (int esperado : {100, 120}) {
        auto* mais = d.findChild<QPushButton*>(u"detalhe-carregar-mais"_s);
        ASSERT_TRUE(mais);
        QTest::mouseClick(mais, Qt::LeftButton);
        EXPECT_EQ(linhas(), esperado);
    }
    EXPECT_FALSE(d.findChild<QPushButton*>(u"detalhe-carregar-mais"_s));
    d.escolherAba(2);
    d.escolherAba(1);
    EXPECT_EQ(linhas(), 50);
    capturar(d, u"detalhe_conversas"_s);

    DetalheDoLugar vazio(detalheCom(0));
    vazio.escolherAba(1);
    EXPECT_EQ(vazio.findChild<QLabel*>(u"detalhe-vazio"_s)->text(), u"Nenhuma conversa neste lugar ainda.");
}

// An SSH place as a person reads it: no owner that would call the server this computer, and
// the note on what governs the server's files in their language.
TEST(DetalheDoLugar, AnSshPlaceIsNeverThisComputerAndSaysWhatGovernsItsFiles) {
    EntradasDoDetalhe e = detalheCom(0);
    e.lugar.dono.clear();
    Idioma::aplicar(u"en"_s);
    {
        DetalheDoLugar d(e);
        d.resize(620, 700);
        d.show();
        EXPECT_FALSE(d.findChild<QLabel*>(u"detalhe-dono"_s));
        QStringList vistos = apoio::textosVisiveis(&d);
        EXPECT_TRUE(
            vistos.contains(u"Here, what can be read or changed depends on your account's permissions on the "
                            u"server. The folders you allowed on this computer do not apply there."_s))
            << vistos.join(u" | "_s).toStdString();
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            d.update();
            girarAte([] { return false; }, 100);
            apoio::salvarCaptura(&d, escuro ? u"detalhe-ssh-en-escuro"_s : u"detalhe-ssh-en-claro"_s);
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    Idioma::aplicar(u"pt"_s);
}

TEST(DetalheDoLugar, JournalTextsAndWhereEachEventShows) {
    DetalheDoLugar d(detalheCom(0));
    d.resize(620, 700);
    d.show();
    d.escolherAba(3);
    EXPECT_EQ(textos(d, u"evento"_s, u"texto"_s),
              (QStringList{u"O servidor não respondeu. Confira a rede e a porta."_s,
                           u"Não foi possível conectar. Revise a configuração."_s, u"Conexão iniciada"_s}))
        << "the log leaves commands out";
    EXPECT_EQ(d.findChildren<QLabel*>(u"icone-erro"_s).size(), 2);
    capturar(d, u"detalhe_log"_s);
    d.escolherAba(4);
    const QStringList historico = textos(d, u"evento"_s, u"texto"_s);
    EXPECT_EQ(historico, (QStringList{u"O servidor não respondeu. Confira a rede e a porta."_s,
                                      u"Não foi possível conectar. Revise a configuração."_s, u"Comando finalizado"_s}))
        << "the history leaves connection starts out";
    const QStringList quando = textos(d, u"evento"_s, u"quando"_s);
    ASSERT_EQ(quando.size(), 3);
    EXPECT_TRUE(quando[2].endsWith(u" · 1530 ms · Código de saída: 0"_s)) << quando[2].toStdString();
    capturar(d, u"detalhe_historico"_s);

    EntradasDoDetalhe falhou = detalheCom(0);
    falhou.eventos.clear();
    falhou.historicoFalhou = true;
    DetalheDoLugar f(falhou);
    for (int aba : {3, 4}) {
        f.escolherAba(aba);
        EXPECT_TRUE(f.findChild<QLabel*>(u"detalhe-historico-falhou"_s));
        EXPECT_EQ(f.findChild<QLabel*>(u"detalhe-vazio"_s)->text(), u"Nenhum evento local registrado ainda.");
    }

    // Copying the diagnostic marks it, until the detail is built anew for another place.
    auto* botao = d.findChild<QToolButton*>(u"detalhe-diagnostico"_s);
    EXPECT_EQ(botao->toolTip(), u"Copiar diagnóstico");
    QTest::mouseClick(botao, Qt::LeftButton);
    EXPECT_EQ(botao->toolTip(), u"Diagnóstico copiado");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(uR"({"formato":"lumora-conexoes-v1","tipo":"ssh")"_s));
}

TEST(DetalheDoLugar, TheNamePromptTakesSixtyCharactersAndEnter) {
    TextoDoLugar prompt(u"Renomear esta conexão"_s, u"web"_s);
    prompt.resize(340, 160);
    prompt.show();
    QStringList concluidos;
    QObject::connect(&prompt, &TextoDoLugar::concluido, [&concluidos](const QString& t) { concluidos << t; });
    prompt.campo()->clear();
    QTest::keyClicks(prompt.campo(), QString(61, u'x'));
    EXPECT_EQ(prompt.campo()->text().size(), 60) << "a 61st character is refused";
    EXPECT_EQ(prompt.findChild<QLabel*>(u"texto-do-lugar-contador"_s)->text(), u"60/60");
    capturar(prompt, u"nome_do_lugar"_s);
    prompt.campo()->clear();
    QTest::keyClicks(prompt.campo(), u"Projeto novo"_s);
    QTest::keyClick(prompt.campo(), Qt::Key_Return);
    EXPECT_EQ(concluidos, QStringList{u"Projeto novo"_s});
}

namespace {

// The signed-in account as the account door tells it, on the loopback stand-in.
class ContaDeTeste : public app_state::ContaDeSync {
public:
    QString base;
    QString conta = u"ana"_s;
    bool comProvedor = true;
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        if (!comProvedor) return std::nullopt;
        return app_state::PerfilDeSync{u"zu"_s, base, true, false};
    }
    QString idDaConta() const override { return comProvedor ? conta : QString(); }
    bool contaConectada() const override { return comProvedor; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return u"chave-de-"_s + conta; }
};

Json sessoes(const QList<Json>& lista) {
    Json a = Json::array();
    for (const Json& j : lista)
        a.push_back(j);
    return Json{{"data", a}};
}

apoio::Roteiro respostaJson(const Json& corpo, qint64 seguraMs = 0) {
    apoio::Roteiro r = apoio::Roteiro::json(200, json::bytes(corpo));
    r.segurarCabecaMs = seguraMs;
    return r;
}

class ListaDeConexoesTeste : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        objetosDaRaiz().refazerProjetosParaTeste();
        relogio::RelogioManual::instalar();
        conta.base = servidor.base();
        // The central state installs its own account door when first made: ours goes after it.
        (void)ServicosDasConexoes::doSistema();
        app_state::instalarContaDeSync(&conta);
        servidor.servidor.roteirizar("GET", u"/v1/zu/equipe/caixa"_s, respostaJson(Json{{"conversas", Json::array()}}));
        janela.resize(1200, 800);
        janela.show();
    }
    void TearDown() override {
        lista.reset();
        AvisoNoTopo::esconderAvisos();
        app_state::instalarContaDeSync(nullptr);
        relogio::RelogioManual::desinstalar();
        objetosDaRaiz().refazerProjetosParaTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    ListaDeConexoes& abrir() {
        lista = std::make_unique<ListaDeConexoes>(ServicosDasConexoes::doSistema(), &janela);
        lista->setGeometry(0, 0, 1200, 800);
        lista->show();
        return *lista;
    }
    void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    int pedidos(const QString& caminho) const { return int(servidor.servidor.pedidosEm(caminho).size()); }
    static Projeto ssh(const QString& nome) {
        Projeto p;
        p.nome = nome;
        p.onde = u"ssh"_s;
        p.host = u"prod.example"_s;
        p.usuario = u"ana"_s;
        p.porta = 22;
        p.caminho = u"/srv"_s;
        return p;
    }
    apoio::ContaSimulada servidor;
    ContaDeTeste conta;
    QWidget janela;
    std::unique_ptr<ListaDeConexoes> lista;
};

} // namespace

TEST_F(ListaDeConexoesTeste, WithoutASyncProviderNoTimerAndNoTeamRequest) {
    conta.comProvedor = false;
    ListaDeConexoes& l = abrir();
    ASSERT_TRUE(girarAte([&] { return !l.olhando(); }, 10'000));
    EXPECT_FALSE(l.temTemporizador());
    avancar(ListaDeConexoes::intervaloDaConsultaMs * 2);
    girarAte([] { return false; }, 100);
    EXPECT_EQ(pedidos(u"/v1/zu/equipe/caixa"_s), 0);
    EXPECT_EQ(pedidos(u"/ssh-nuvem/sessoes"_s), 0);

    // Signed in again: the next change starts the 30 s look-ups.
    conta.comProvedor = true;
    l.mudouParaTeste();
    EXPECT_TRUE(l.temTemporizador());
    ASSERT_TRUE(girarAte([&] { return pedidos(u"/ssh-nuvem/sessoes"_s) == 1 && !l.olhando(); }, 10'000));
    avancar(ListaDeConexoes::intervaloDaConsultaMs);
    EXPECT_TRUE(girarAte([&] { return pedidos(u"/ssh-nuvem/sessoes"_s) == 2; }, 10'000));
}

TEST_F(ListaDeConexoesTeste, OnlyTheLaterOfTwoOverlappingLookUpsApplies) {
    const Projeto p = ssh(u"prod"_s);
    const Json antiga = sessoes({Json{{"conexao_id", "antiga"}, {"host", "h"}, {"usuario", "u"}}});
    const Json nova = sessoes({Json{{"conexao_id", "nova"}, {"host", "h"}, {"usuario", "u"}}});
    // The start's own look-up answers at once; then one held 3 s and one held 6 s.
    servidor.servidor.roteirizarEmSequencia(
        "GET", u"/ssh-nuvem/sessoes"_s,
        {respostaJson(sessoes({})), respostaJson(antiga, 6'000), respostaJson(nova, 3'000)});
    ListaDeConexoes& l = abrir();
    ASSERT_TRUE(girarAte([&] { return pedidos(u"/ssh-nuvem/sessoes"_s) == 1 && !l.olhando(); }, 10'000));
    auto primeira = l.olharParaTeste();
    ASSERT_TRUE(girarAte([&] { return pedidos(u"/ssh-nuvem/sessoes"_s) == 2; }, 10'000));
    auto segunda = l.olharParaTeste();
    ASSERT_TRUE(girarAte([&] { return pedidos(u"/ssh-nuvem/sessoes"_s) == 3; }, 10'000));
    EXPECT_TRUE(l.olhando());
    avancar(3'000);
    aguardar(std::move(segunda));
    EXPECT_TRUE(l.sessoesNaNuvem().contains(u"nova"_s));
    EXPECT_FALSE(l.olhando());
    avancar(3'000);
    aguardar(std::move(primeira));
    EXPECT_TRUE(l.sessoesNaNuvem().contains(u"nova"_s)) << "the earlier look-up's answer is dropped";
    EXPECT_FALSE(l.sessoesNaNuvem().contains(u"antiga"_s));
    EXPECT_FALSE(l.olhando());
    (void)p;
}

TEST_F(ListaDeConexoesTeste, AnAccountSwitchMidLookUpDropsItsResult) {
    const Json daAna = sessoes({Json{{"conexao_id", "da-ana"}, {"host", "h"}, {"usuario", "u"}}});
    const Json daBia = sessoes({Json{{"conexao_id", "da-bia"}, {"host", "h"}, {"usuario", "u"}}});
    servidor.servidor.roteirizarEmSequencia("GET", u"/ssh-nuvem/sessoes"_s,
                                            {respostaJson(daAna, 5'000), respostaJson(daBia, 0)});
    ListaDeConexoes& l = abrir();
    ASSERT_TRUE(girarAte([&] { return pedidos(u"/ssh-nuvem/sessoes"_s) == 1; }, 10'000));
    conta.conta = u"bia"_s;
    l.mudouParaTeste();
    ASSERT_TRUE(girarAte([&] { return l.sessoesNaNuvem().contains(u"da-bia"_s); }, 10'000));
    avancar(5'000);
    girarAte([] { return false; }, 300);
    EXPECT_FALSE(l.sessoesNaNuvem().contains(u"da-ana"_s));
    EXPECT_TRUE(l.sessoesNaNuvem().contains(u"da-bia"_s));
    // The second look-up carried Bia's key.
    const QList<apoio::PedidoGravado> ps = servidor.servidor.pedidosEm(u"/ssh-nuvem/sessoes"_s);
    EXPECT_EQ(ps.last().cabecalho("Authorization"), "Bearer chave-de-bia");
}

TEST_F(ListaDeConexoesTeste, TeamPcChecksAnswerDisconnectedOrUnknownOnTimeOut) {
    const char* idSala = "0123456789abcdef0123456789abcdef";
    servidor.servidor.roteirizar(
        "GET", u"/v1/zu/equipe/caixa"_s,
        respostaJson(Json{{"conversas", Json::array({Json{{"tipo", "ia"}, {"onde", "pc"}, {"id", idSala},
                                                          {"host_id", "h1"}, {"equipe_id", "e1"},
                                                          {"host_nome", "Bia"}, {"nome", "<i>sala</i>"}}})}}));
    servidor.servidor.roteirizarEmSequencia(
        "GET", u"/v1/zu/equipe/sala/"_s + QString::fromLatin1(idSala),
        {respostaJson(Json{{"ok", true}}),
         respostaJson(Json{{"sala", {{"onde", "pc"}, {"pc_disponivel", true}}}}),
         respostaJson(Json{{"sala", {{"onde", "pc"}, {"pc_disponivel", true}}}}, 11'000)});
    ListaDeConexoes& l = abrir();
    ASSERT_TRUE(girarAte([&] { return l.salas().size() == 1; }, 10'000));
    const QString id = u"equipe-pc:e1:h1"_s;
    ASSERT_EQ(l.reunidos().lugares.size(), 1);
    EXPECT_EQ(l.reunidos().lugares.first().titulo, u"PC de Bia");

    aguardar(l.verPcEquipeParaTeste(id));
    EXPECT_EQ(l.estadoDosPcs().value(id), EstadoDoLugar::desconectado) << "no \"sala\" in the answer";
    aguardar(l.verPcEquipeParaTeste(id));
    EXPECT_EQ(l.estadoDosPcs().value(id), EstadoDoLugar::conectado);
    auto verificando = l.verPcEquipeParaTeste(id);
    ASSERT_TRUE(girarAte([&] { return pedidos(u"/v1/zu/equipe/sala/"_s + QString::fromLatin1(idSala)) == 3; }, 10'000));
    avancar(ListaDeConexoes::limiteDaEquipeMs);
    aguardar(std::move(verificando));
    EXPECT_EQ(l.estadoDosPcs().value(id), EstadoDoLugar::desconhecido) << "10 s without an answer";
    const apoio::PedidoGravado ultimo = servidor.servidor.pedidosEm(u"/v1/zu/equipe/sala/"_s + QString::fromLatin1(idSala)).last();
    EXPECT_EQ(ultimo.consulta, u"limite=1&espera=0");
    l.central()->selecionar(id);
    // The room is listed and its shared chat can be opened.
    auto* d = l.findChild<DetalheDoLugar*>();
    ASSERT_TRUE(d);
    auto* conversa = d->findChild<QPushButton*>(u"acao-conversa"_s);
    ASSERT_TRUE(conversa);
    EXPECT_EQ(conversa->text(), u"Abrir conversa compartilhada");
    EXPECT_TRUE(conversa->isEnabled());
    EXPECT_TRUE(conversa->toolTip().isEmpty());
    capturar(*l.central(), u"lista_pc_da_equipe"_s);
}

TEST_F(ListaDeConexoesTeste, PuttingIntoTheCloudAndTakingItOut) {
    Projeto p = ssh(u"prod"_s);
    aguardar(servicos::projetos().registrarSemAbrir(p));
    QStringList titulos;
    const QString pem = u"-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n-----END OPENSSH PRIVATE KEY-----"_s;

    // Signed out: a notice, and nothing is sent.
    conta.comProvedor = false;
    ListaDeConexoes& l = abrir();
    l.perguntarChave = [&](QWidget*, QString titulo, CredencialSshNuvem) -> QCoro::Task<std::optional<QString>> {
        titulos << titulo;
        co_return pem;
    };
    aguardar(l.porNaNuvemParaTeste(p));
    EXPECT_EQ(l.avisos().last(), u"Entre na sua conta para o Lumora poder segurar a conexão.");
    EXPECT_EQ(pedidos(u"/ssh-nuvem/ligar"_s), 0);
    EXPECT_TRUE(titulos.isEmpty());

    // Signed in: the key goes without its passphrase, and the cloud owns the connection.
    conta.comProvedor = true;
    l.mudouParaTeste();
    aguardar(l.porNaNuvemParaTeste(p));
    ASSERT_EQ(pedidos(u"/ssh-nuvem/ligar"_s), 1);
    const Json corpo = json::ler(servidor.servidor.pedidosEm(u"/ssh-nuvem/ligar"_s).first().corpo);
    EXPECT_EQ(json::qs(corpo["conexao_id"]), u"ssh-"_s + p.identidadeEstavel());
    EXPECT_EQ(json::qs(corpo["chave_pem"]), pem);
    EXPECT_FALSE(corpo.contains("senha_chave"));
    EXPECT_EQ(titulos, QStringList{u"ana@prod.example:22"_s});
    EXPECT_EQ(servicos::projetos().porNome(u"prod"_s)->dono, u"lumora");
    EXPECT_EQ(l.avisos().last(), u"Pronto: a nuvem segura esta conexão.");
    ASSERT_TRUE(girarAte([&] { return !l.olhando(); }, 10'000));
    const LugarDeTrabalho& lugar = l.reunidos().lugares.first();
    EXPECT_EQ(lugar.estado, EstadoDoLugar::conectado) << "the cloud's session is open";
    EXPECT_EQ(lugar.dono, u"Nuvem do Lumora");
    capturar(*l.central(), u"lista_na_nuvem"_s);

    // Taken out: the connection is this device's again.
    aguardar(l.tirarDaNuvemParaTeste(*servicos::projetos().porNome(u"prod"_s)));
    ASSERT_EQ(pedidos(u"/ssh-nuvem/desligar"_s), 1);
    EXPECT_EQ(json::qs(json::ler(servidor.servidor.pedidosEm(u"/ssh-nuvem/desligar"_s).first().corpo)["conexao_id"]),
              u"ssh-"_s + p.identidadeEstavel());
    EXPECT_EQ(l.avisos().last(), u"A conexão voltou a ser deste aparelho, e a chave saiu do servidor.");
    EXPECT_EQ(servicos::projetos().porNome(u"prod"_s)->dono, Projetos::esteAparelho());
    EXPECT_TRUE(servidor.chavesDaNuvem.isEmpty()) << "the key left the server";

    // Not held any more: taking it out again finds no session after one new look-up.
    Projeto deNovo = *servicos::projetos().porNome(u"prod"_s);
    deNovo.dono = u"lumora"_s;
    aguardar(servicos::projetos().registrarSemAbrir(deNovo));
    const int olhadas = pedidos(u"/ssh-nuvem/sessoes"_s);
    EXPECT_FALSE(aguardar(l.tirarDaNuvemParaTeste(*servicos::projetos().porNome(u"prod"_s))));
    EXPECT_EQ(pedidos(u"/ssh-nuvem/sessoes"_s), olhadas + 1);
    EXPECT_EQ(l.avisos().last(), u"Não foi possível conectar. Revise a configuração.");
    EXPECT_EQ(pedidos(u"/ssh-nuvem/desligar"_s), 1);
}

TEST_F(ListaDeConexoesTeste, ConversationsElsewhereAndRemovingKeepsADuplicatesPassword) {
    Projeto alheio;
    alheio.nome = u"do-outro"_s;
    alheio.caminho = u"/home/x"_s;
    alheio.dono = u"outro-pc"_s;
    aguardar(servicos::projetos().registrarSemAbrir(alheio));
    const Projeto a = ssh(u"prod"_s);
    Projeto copia = ssh(u"prod-copia"_s);
    copia.caminho = u"/srv/outra"_s;
    aguardar(servicos::projetos().registrarSemAbrir(a));
    aguardar(servicos::projetos().registrarSemAbrir(copia));
    ASSERT_TRUE(aguardar(servicos::store().writeSshKeyPath(a.host, a.porta, a.usuario, u"/chave"_s)));
    ListaDeConexoes& l = abrir();
    const auto lugarDe = [&l](const QString& titulo) {
        for (const LugarDeTrabalho& x : l.reunidos().lugares)
            if (x.titulo == titulo) return x;
        return LugarDeTrabalho{};
    };
    aguardar(l.agirParaTeste(lugarDe(u"do-outro"_s), AcaoDoLugar::conversa, &janela));
    EXPECT_EQ(l.avisos().last(), u"Esta pasta pertence a outro aparelho.");
    EXPECT_EQ(lugarDe(u"do-outro"_s).tipo, TipoDeLugar::compartilhada);

    const auto painel = [this] { return largura::painelAberto(&janela); };
    const auto responder = [&](const char* botao) {
        EXPECT_TRUE(girarAte([&] { return painel() != nullptr; }, 10'000));
        if (!painel()) return;
        EXPECT_TRUE(painel()->findChild<QLabel*>() != nullptr);
        bool pergunta = false;
        for (QLabel* r : painel()->findChildren<QLabel*>())
            if (r->text() == u"Excluir conexão?") pergunta = true;
        EXPECT_TRUE(pergunta) << "asks \"Excluir conexão?\"";
        QTest::mouseClick(painel()->findChild<QPushButton*>(QString::fromLatin1(botao)), Qt::LeftButton);
    };
    auto removendo = l.agirParaTeste(lugarDe(u"prod"_s), AcaoDoLugar::remover, &janela);
    responder("cancelar");
    aguardar(std::move(removendo));
    EXPECT_TRUE(servicos::projetos().porNome(u"prod"_s));

    removendo = l.agirParaTeste(lugarDe(u"prod"_s), AcaoDoLugar::remover, &janela);
    responder("excluir");
    aguardar(std::move(removendo));
    EXPECT_FALSE(servicos::projetos().porNome(u"prod"_s));
    EXPECT_TRUE(servicos::store().readSshKeyPath(a.host, a.porta, a.usuario)) << "the duplicate still uses the server";

    removendo = l.agirParaTeste(lugarDe(u"prod-copia"_s), AcaoDoLugar::remover, &janela);
    responder("excluir");
    aguardar(std::move(removendo));
    EXPECT_FALSE(servicos::store().readSshKeyPath(a.host, a.porta, a.usuario)) << "the last one forgets it";
}

TEST_F(ListaDeConexoesTeste, ChoosingAFolderRegistersItWithoutOpening) {
    ListaDeConexoes& l = abrir();
    l.escolherPasta = [](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return u"/tmp/app"_s; };
    l.pedirTexto = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> { co_return u"   "_s; };
    aguardar(l.adicionarParaTeste(AbaDeLugares::pastas, &janela));
    const std::optional<Projeto> p = servicos::projetos().porNome(u"app"_s);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->caminho, u"/tmp/app");
    EXPECT_EQ(p->porta, 22);
    EXPECT_EQ(p->dono, Projetos::esteAparelho());
    EXPECT_FALSE(servicos::projetos().atual()) << "registered, not opened";
    const QStringList pastasAntes = servicos::store().pastas();
    aguardar(l.novaPastaParaTeste(&janela));
    EXPECT_EQ(servicos::store().pastas(), pastasAntes) << "a blank name creates no folder";
}

namespace {

// A team room's shared AI chat opened from the centre, against the stand-in's team routes:
// the room's mirror conversation on a fresh database, with a provider profile so a send could
// reach a model if it went the wrong way.
class SalaDaEquipeTeste : public ListaDeConexoesTeste {
protected:
    static constexpr char16_t kSala[] = u"0123456789abcdef0123456789abcdef";
    void SetUp() override {
        apoio::reiniciarBanco({pasta.path()});
        ListaDeConexoesTeste::SetUp();
        apoio::raizNova();
        app_state::instalarContaDeSync(&conta);
        ProviderProfile p;
        p.id = u"p1"_s;
        p.name = u"Modelo local"_s;
        p.baseUrl = servidor.base();
        p.model = u"m"_s;
        AppState::instance().provedores().definirProvedores({p});
        aguardar(servicos::store().writeKey(u"p1"_s, u"chave-do-modelo"_s));
        servidor.servidor.roteirizar(
            "GET", u"/v1/zu/equipe/caixa"_s,
            respostaJson(Json{{"conversas", Json::array({Json{{"tipo", "ia"}, {"onde", "pc"}, {"id", json::utf8(sala())},
                                                              {"host_id", "h1"}, {"equipe_id", "e1"},
                                                              {"host_nome", "Bia"}, {"nome", "Planos"}}})}}));
    }
    void TearDown() override {
        ListaDeConexoesTeste::TearDown();
        apoio::raizNova();
        apoio::reiniciarBanco();
    }
    static QString sala() { return QString::fromUtf16(kSala); }
    static QString caminhoDaSala() { return u"/v1/zu/equipe/sala/"_s + sala(); }
    // The room as a full pull answers it; `mais` go after the room's own messages.
    static Json sala(const QList<Json>& mais) {
        Json ms = Json::array({
            Json{{"id", "m1"}, {"tipo", "sistema"}, {"texto", "Bia compartilhou esta conversa"}, {"ordem", 1},
                 {"criada_em", 1'700'000'000}},
            Json{{"id", "m2"}, {"tipo", "pessoa"}, {"autor_id", "bia"}, {"autor_nome", "Bia"},
                 {"texto", "<b>Qual</b> é o plano?"}, {"ordem", 2}, {"criada_em", 1'700'000'000}},
            Json{{"id", "m3"}, {"tipo", "ia"}, {"texto", "Três passos."}, {"ordem", 3}, {"criada_em", 1'700'000'010},
                 {"extra", {{"modelo", "modelo-da-equipe"}}}},
            Json{{"id", "m4"}, {"tipo", "pessoa"}, {"estado", "na_fila"}, {"texto", "ainda na fila"}, {"ordem", 4}},
            Json{{"id", "m5"}, {"tipo", "pessoa"}, {"apagada", true}, {"texto", "apagada"}, {"ordem", 5}},
        });
        for (const Json& m : mais)
            ms.push_back(m);
        return Json{{"sala", {{"id", json::utf8(sala())}, {"tipo", "ia"}, {"nome", "Planos da equipe"}}},
                    {"completo", true}, {"mensagens", ms}};
    }
    static QStringList textos(const QList<Message>& ms) {
        QStringList r;
        for (const Message& m : ms)
            r << m.role + u':' + m.text();
        return r;
    }
    static ConversaAberta& aberta() { return AppState::instance().conversaAberta(); }
    QTemporaryDir pasta;
};

} // namespace

TEST_F(SalaDaEquipeTeste, ARoomOpensItsMirrorFilledFromTheRoomAndASendGoesToTheRoom) {
    QString cid;
    servidor.servidor.roteirizar("GET", caminhoDaSala(), [&cid](const apoio::PedidoGravado& p) {
        if (p.consulta.contains(u"limite=1&"_s))
            return respostaJson(Json{{"sala", {{"onde", "pc"}, {"pc_disponivel", true}}}});
        QList<Json> mais;
        if (!cid.isEmpty())
            mais << Json{{"id", "m6"}, {"cid", json::utf8(cid)}, {"tipo", "pessoa"}, {"autor_id", "ana"},
                         {"texto", "E o prazo?"}, {"ordem", 6}, {"criada_em", 1'700'000'020}};
        return respostaJson(sala(mais));
    });
    servidor.servidor.roteirizar("POST", caminhoDaSala() + u"/mensagens"_s, [&cid](const apoio::PedidoGravado& p) {
        cid = json::qs(json::ler(p.corpo)["cid"]);
        return respostaJson(Json{{"id", "m6"}, {"fila_id", "f1"}});
    });
    // The room's queue tells of the request what the room shows of the prompt: taken, its turn
    // over. (Unknown to the queue, the request would be gone, and a wait for its turn answered
    // before the room's pull would fail the prompt.)
    servidor.servidor.roteirizar(
        "POST", u"/v1/zu/equipe/fila/f1/vez"_s,
        respostaJson(Json{{"vez", false}, {"estado", "concluido"}, {"posicao", 0}, {"resposta_id", ""}}));
    ListaDeConexoes& l = abrir();
    ASSERT_TRUE(girarAte([&] { return l.salas().size() == 1; }, 10'000));
    l.central()->selecionar(u"equipe-pc:e1:h1"_s);
    auto* d = l.findChild<DetalheDoLugar*>();
    ASSERT_TRUE(d);
    auto* abrirSala = d->findChild<QPushButton*>(u"acao-conversa"_s);
    ASSERT_TRUE(abrirSala);
    QTest::mouseClick(abrirSala, Qt::LeftButton);
    const QString id = u"sala_"_s + sala();
    ASSERT_TRUE(girarAte([&] { return aberta().idAberto() == id; }, 10'000));

    // The pull asked for the whole history; queued and deleted room messages stay out, and two
    // messages of one second keep the room's order 1 ms apart.
    const apoio::PedidoGravado puxada = servidor.servidor.pedidosEm(caminhoDaSala()).last();
    EXPECT_EQ(puxada.consulta, u"desde=0&espera=0&limite=2000");
    EXPECT_EQ(puxada.cabecalho("Authorization"), "Bearer chave-de-ana");
    EXPECT_EQ(aberta().atual()->title, u"Planos da equipe");
    EXPECT_FALSE(aberta().atual()->sincroniza) << "a mirror is never synced to the account";
    const QList<Message> ms = aberta().mensagens();
    EXPECT_EQ(textos(ms), (QStringList{u"system:Bia compartilhou esta conversa"_s, u"user:<b>Qual</b> é o plano?"_s,
                                       u"assistant:Três passos."_s}));
    ASSERT_EQ(ms.size(), 3);
    EXPECT_EQ(ms[0].id, u"eq_m1");
    EXPECT_EQ(ms[1].createdAt, ms[0].createdAt + 1);
    EXPECT_EQ(ms[2].createdAt, 1'700'000'010'000);
    EXPECT_EQ(ms[1].autor()->texto("nome"), u"Bia");
    EXPECT_EQ(ms[2].autor()->texto("sid"), u"m3");
    EXPECT_EQ(ms[2].model, u"modelo-da-equipe");
    capturar(*l.central(), u"lista_sala_aberta"_s);

    // A prompt typed in the mirror goes to the room, as this device's request, and comes back
    // with the room's ids; no model is asked.
    servidor.servidor.limparPedidos();
    EXPECT_TRUE(AppState::instance().envio().ehCompartilhada(id));
    EXPECT_EQ(aguardar(AppState::instance().envio().enviar(u"E o prazo?"_s)), ResultadoEnvio::enviado);
    ASSERT_TRUE(girarAte([&] { return aberta().mensagens().size() == 4 && aberta().mensagens().last().autor() &&
                                      !aberta().mensagens().last().naFila(); },
                         10'000));
    const QList<apoio::PedidoGravado> posts = servidor.servidor.pedidosEm(caminhoDaSala() + u"/mensagens"_s);
    ASSERT_EQ(posts.size(), 1);
    const Json corpo = json::ler(posts.first().corpo);
    const Message pedido = aberta().mensagens().last();
    EXPECT_EQ(json::qs(corpo["texto"]), u"E o prazo?");
    EXPECT_EQ(json::qs(corpo["cid"]), pedido.id);
    EXPECT_EQ(json::qs(corpo["executor"]), u"cliente");
    EXPECT_EQ(pedido.role, u"user");
    EXPECT_EQ(pedido.text(), u"E o prazo?");
    EXPECT_EQ(pedido.autor()->texto("sid"), u"m6");
    EXPECT_EQ(pedido.autor()->texto("fid"), u"f1");
    EXPECT_EQ(pedido.status, u"completed") << "the room took it";
    for (const apoio::PedidoGravado& p : servidor.servidor.pedidos())
        EXPECT_TRUE(p.caminho.startsWith(u"/v1/zu/equipe/"_s) || p.caminho.startsWith(u"/v1/ssh-nuvem/"_s))
            << p.caminho.toStdString();
    const QList<Message> guardadas = aguardar(servicos::db().listMessages(id));
    EXPECT_EQ(guardadas.size(), 4) << "the room's copy of the prompt is the prompt itself";
}

// The opened room is one of the person's conversations: the list shows its mirror at once.
TEST_F(SalaDaEquipeTeste, TheOpenedRoomsMirrorIsListedAmongTheConversations) {
    servidor.servidor.roteirizar("GET", caminhoDaSala(), respostaJson(sala({})));
    const auto listada = [] {
        for (const Conversation& c : AppState::instance().lista().conversas())
            if (c.id == u"sala_"_s + sala()) return true;
        return false;
    };
    aguardar(AppState::instance().lista().recarregarConversas());
    EXPECT_FALSE(listada());
    aguardar(chat_compartilhado_ui::abrirChatCompartilhado(&janela, sala()));
    ASSERT_EQ(aberta().idAberto(), u"sala_"_s + sala());
    EXPECT_TRUE(listada()) << "no later refresh needed";
    const std::optional<Conversation> espelho = aguardar(servicos::db().getConversation(u"sala_"_s + sala()));
    ASSERT_TRUE(espelho);
    EXPECT_EQ(espelho->conta, AppState::instance().sessaoDaConta().contaDasConversas());
}

// A prompt the room refuses shows failed with the server's text in the open mirror, whichever way
// it went to the room: sent there, or left waiting in the mirror (the app closed before it went)
// and taken when the room is opened again.
TEST_F(SalaDaEquipeTeste, APromptTheRoomRefusesIsMarkedFailedWithTheServersText) {
    servidor.servidor.roteirizar("GET", caminhoDaSala(), respostaJson(sala({})));
    const QByteArray recusa = R"({"error":"sem permissão nesta sala"})";
    servidor.servidor.roteirizar("POST", caminhoDaSala() + u"/mensagens"_s, apoio::Roteiro::json(403, recusa));
    const QString textoDaRecusa = transport::textoHumanoDoErro(403, QString::fromUtf8(recusa));
    const QString id = u"sala_"_s + sala();
    aguardar(chat_compartilhado_ui::abrirChatCompartilhado(&janela, sala()));
    ASSERT_EQ(aberta().idAberto(), id);
    EXPECT_EQ(aguardar(AppState::instance().envio().enviar(u"oi"_s)), ResultadoEnvio::enviado);
    ASSERT_TRUE(girarAte([&] { return aberta().mensagens().size() == 4 && aberta().mensagens().last().status == u"failed"; },
                         10'000));
    EXPECT_EQ(aberta().mensagens().last().error.value_or(QString()), textoDaRecusa);

    // Left waiting in the mirror: it goes when the room is opened again, and is refused too.
    Message deixada(u"deixada"_s, id, u"user"_s, {ContentPart::text(u"e agora?"_s)}, 1'700'000'100'000,
                    1'700'000'100'000);
    deixada.status = QString::fromLatin1(models::statusNaFila);
    deixada.definirAutor(Json{{"id", "ana"}, {"nome", "Ana"}});
    aguardar(servicos::db().upsertMessage(deixada));
    aguardar(chat_compartilhado_ui::abrirChatCompartilhado(&janela, sala()));
    const auto naTela = [] {
        for (const Message& m : aberta().mensagens())
            if (m.id == u"deixada") return std::optional<Message>(m);
        return std::optional<Message>();
    };
    ASSERT_TRUE(girarAte([&] { return naTela() && naTela()->status == u"failed"; }, 10'000))
        << "shown as " << (naTela() ? naTela()->status.toStdString() : "missing");
    EXPECT_EQ(naTela()->error.value_or(QString()), textoDaRecusa);
    EXPECT_EQ(pedidos(caminhoDaSala() + u"/mensagens"_s), 2) << "each prompt went once";
}

TEST_F(SalaDaEquipeTeste, AFailedOpeningSaysSoAndLeavesTheChatAsItWas) {
    const QString falha = u"Não foi possível abrir a conversa compartilhada."_s;
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::function<void()> durante;
    };
    const Caso casos[] = {
        {"signed out", [this] { conta.comProvedor = false; }, {}},
        {"server error", [this] { servidor.servidor.roteirizar("GET", caminhoDaSala(), apoio::Roteiro::json(500, "{}")); },
         {}},
        {"account changed during the pull",
         [this] { servidor.servidor.roteirizar("GET", caminhoDaSala(), respostaJson(sala({}), 3'000)); },
         [this] {
             ASSERT_TRUE(girarAte([&] { return pedidos(caminhoDaSala()) == 1; }, 10'000));
             conta.conta = u"bia"_s;
             avancar(3'000);
         }},
    };
    for (const Caso& k : casos) {
        conta.comProvedor = true;
        conta.conta = u"ana"_s;
        servidor.servidor.limparPedidos();
        AvisoNoTopo::esconderAvisos();
        k.preparar();
        auto abrindo = chat_compartilhado_ui::abrirChatCompartilhado(&janela, sala());
        if (k.durante) k.durante();
        aguardar(std::move(abrindo));
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{falha}) << k.nome;
        EXPECT_FALSE(aberta().idAberto()) << k.nome;
        EXPECT_TRUE(aguardar(servicos::db().listMessages(u"sala_"_s + sala())).isEmpty()) << k.nome;
    }
}

// Room work a case left running resumes after a new settings store took the old one's place, as
// the next case opens its own: the pull's answer is dropped, and the store that went is not read.
TEST_F(SalaDaEquipeTeste, RoomWorkBegunUnderAStoreSinceReplacedAppliesNothing) {
    servidor.servidor.roteirizar("GET", caminhoDaSala(), respostaJson(sala({}), 3'000));
    ChatCompartilhado& chat = servicos::chatCompartilhado();
    auto puxando = chat.sincronizar(sala());
    ASSERT_TRUE(girarAte([&] { return pedidos(caminhoDaSala()) == 1; }, 10'000));
    apoio::abrirStoreDeTeste();
    avancar(3'000);
    EXPECT_FALSE(aguardar(std::move(puxando)));
    EXPECT_FALSE(chat.estadoDeSala(sala())) << "the room's answer was not applied";
}

// "Criar projeto" asks the name and the place, makes the folder there with its repository, and
// registers it without opening it; a name already taken there is refused, and nothing is
// registered twice.
TEST_F(ListaDeConexoesTeste, CreatingAProjectMakesItsFolderAndRepositoryAndRegistersIt) {
    QTemporaryDir onde;
    ListaDeConexoes& l = abrir();
    std::optional<PedidoDeNovoProjeto> resposta = PedidoDeNovoProjeto{onde.path(), u"loja"_s, true};
    int perguntas = 0;
    l.pedirNovoProjeto = [&](QWidget*) -> QCoro::Task<std::optional<PedidoDeNovoProjeto>> {
        ++perguntas;
        const std::optional<PedidoDeNovoProjeto> copia = resposta;
        co_return copia;
    };
    aguardar(l.adicionarParaTeste(AbaDeLugares::projetos, &janela));
    EXPECT_EQ(perguntas, 1);
    const std::optional<Projeto> p = servicos::projetos().porNome(u"loja"_s);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->caminho, QDir(onde.path()).filePath(u"loja"_s));
    EXPECT_EQ(p->onde, u"local"_s);
    EXPECT_EQ(p->dono, Projetos::esteAparelho());
    EXPECT_TRUE(QFileInfo(p->caminho + u"/.git/HEAD"_s).isFile()) << "git init ran";
    EXPECT_FALSE(servicos::projetos().atual()) << "registered, not opened";
    ASSERT_FALSE(l.avisos().isEmpty());
    EXPECT_EQ(l.avisos().last(), u"Projeto criado: loja"_s);

    // The same name there again: refused, the first one untouched.
    const qsizetype antes = servicos::projetos().todos().size();
    aguardar(l.adicionarParaTeste(AbaDeLugares::projetos, &janela));
    EXPECT_EQ(l.avisos().last(), u"Já existe algo com esse nome nessa pasta."_s);
    EXPECT_EQ(servicos::projetos().todos().size(), antes);

    // Without git, and a cancelled dialog makes nothing.
    resposta = PedidoDeNovoProjeto{onde.path(), u"notas"_s, false};
    aguardar(l.adicionarParaTeste(AbaDeLugares::projetos, &janela));
    ASSERT_TRUE(servicos::projetos().porNome(u"notas"_s));
    EXPECT_FALSE(QFileInfo::exists(QDir(onde.path()).filePath(u"notas/.git"_s)));
    resposta.reset();
    const QStringList itens = QDir(onde.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    aguardar(l.adicionarParaTeste(AbaDeLugares::projetos, &janela));
    EXPECT_EQ(QDir(onde.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), itens);
}

// The dialog: "Criar" waits for a name that can be a new folder there, says what is wrong with
// one that cannot, shows where the folder will be, and gives what was chosen.
TEST(DialogoDeNovoProjetoTeste, TheNameThePlaceAndGitAreWhatItGives) {
    tema::aplicar(tema::Modo::claro, 1.0);
    QTemporaryDir casa;
    QTemporaryDir outra;
    ASSERT_TRUE(QDir(casa.path()).mkdir(u"existe"_s));
    int escolhas = 0;
    DialogoDeNovoProjeto d(casa.path(), [&](QWidget*) -> QCoro::Task<std::optional<QString>> {
        ++escolhas;
        co_return outra.path();
    });
    d.show();
    auto* nome = d.findChild<QLineEdit*>(u"nome"_s);
    auto* criar = d.findChild<QPushButton*>(u"criar"_s);
    auto* erro = d.findChild<QLabel*>(u"erro"_s);
    auto* previa = d.findChild<QLabel*>(u"previa"_s);
    auto* onde = d.findChild<QLabel*>(u"onde"_s);
    auto* git = d.findChild<QCheckBox*>(u"git"_s);
    ASSERT_TRUE(nome && criar && erro && previa && onde && git);
    EXPECT_FALSE(criar->isEnabled());
    EXPECT_FALSE(erro->isVisible()) << "an empty field is the start, not a mistake";
    EXPECT_TRUE(git->isChecked());
    EXPECT_EQ(onde->text(), QDir::toNativeSeparators(casa.path()));
    EXPECT_EQ(onde->textFormat(), Qt::PlainText);

    struct Caso {
        QString nome;
        QString erro;
    };
    for (const Caso& c : {Caso{u"a/b"_s, u"O nome não pode ter barras nem caracteres de controle."_s},
                          Caso{u".."_s, u"Esse nome não serve para uma pasta."_s},
                          Caso{u"existe"_s, u"Já existe algo com esse nome nessa pasta."_s}}) {
        SCOPED_TRACE(c.nome.toStdString());
        nome->setText(c.nome);
        EXPECT_FALSE(criar->isEnabled());
        EXPECT_TRUE(erro->isVisible());
        EXPECT_EQ(erro->text(), c.erro);
        EXPECT_FALSE(previa->isVisible());
    }
    nome->setText(u" loja "_s);
    EXPECT_TRUE(criar->isEnabled());
    EXPECT_FALSE(erro->isVisible());
    EXPECT_EQ(previa->text(),
              u"Será criada: "_s + QDir::toNativeSeparators(QDir(casa.path()).filePath(u"loja"_s)));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        DialogoDeNovoProjeto visto(casa.path(), {});
        visto.show();
        visto.findChild<QLineEdit*>(u"nome"_s)->setText(u"loja"_s);
        QCoreApplication::processEvents();
        EXPECT_TRUE(apoio::cortados(&visto).isEmpty()) << apoio::cortados(&visto).join(u"; "_s).toStdString();
        apoio::salvarCaptura(&visto, escuro ? u"novo_projeto_escuro"_s : u"novo_projeto_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // Another place: the preview and the check follow it ("existe" is free there).
    aguardar(d.escolherOutraPasta());
    EXPECT_EQ(escolhas, 1);
    EXPECT_EQ(onde->text(), QDir::toNativeSeparators(outra.path()));
    nome->setText(u"existe"_s);
    EXPECT_TRUE(criar->isEnabled());
    git->setChecked(false);
    QTest::mouseClick(criar, Qt::LeftButton);
    ASSERT_TRUE(d.pedido());
    EXPECT_EQ(d.pedido()->pai, outra.path());
    EXPECT_EQ(d.pedido()->nome, u"existe"_s);
    EXPECT_FALSE(d.pedido()->git);
}
