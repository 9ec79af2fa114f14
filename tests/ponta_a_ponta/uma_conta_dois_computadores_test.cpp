// One account on two computers, end to end: the account-server stand-in runs as the program a
// person starts and two more processes of this test program run the real start-up and main
// window, each on a home of its own, both signed in as Ana: her notebook and her office
// desktop. What the account carries between them: the companion she creates on the notebook,
// from the panel of the one she has, shows in the desktop's list once it comes back to the
// front; the routine she adds on the notebook to run on that computer reaches the desktop's
// copy of the companion but is scheduled on the notebook alone; a routine the account holds for
// every computer is scheduled on both; and the companion she deletes from the notebook's list
// leaves the desktop's list and its schedule, and does not come back on either. Each return to
// the front loads the companions again; the two processes wait for each other through marks
// kept by the stand-in's control routes. Pictures go under capturas/ponta_a_ponta/.

#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/automacoes/automacoes.h"
#include "core/base/json.h"
#include "core/texto/idioma.h"
#include "ponta_a_ponta/dois_programas.h"
#include "ponta_a_ponta/interface.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/sinapses/itens_das_sinapses.h"
#include "ui/sinapses/painel_da_sinapse.h"
#include "ui/sinapses/personalizar.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace ponta_a_ponta;

// The seed gives Ana one companion; she creates another.
const QString kBit = u"Bit"_qs;
const QString kNina = u"Nina"_qs;
const QString kRegar = u"Regar as plantas"_qs;
const QString kInstrucaoDeRegar = u"Lembre-me de regar as plantas da varanda."_qs;
// The routine the account holds for every computer of the account (no device named).
const QString kDeTodos = u"r-resumo-do-dia"_qs;
const QString kResumo = u"Resumo do dia"_qs;

// ---- What a person does

// The program comes back to the front, which loads the companions again; this returns once a
// whole load has ended after it (a load running then is the one waited for).
void voltarAoPrograma() {
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    apoio::aguardar(servicos::sinapses().carregar(), kLimite);
}

// The companions in the conversation list, opening its drawer when the window keeps it there.
ItensDasSinapses* companheirasNaLista() {
    if (visiveis<ItensDasSinapses>(u"sinapse-itens"_qs).isEmpty())
        if (const QList<QToolButton*> abrir = visiveis<QToolButton>(u"abrir-gaveta"_qs); !abrir.isEmpty())
            clicar(abrir.first());
    return esperar<ItensDasSinapses>(u"sinapse-itens"_qs);
}

// The list's row of that companion, or none.
ItemDaSinapse* linhaDaCompanheira(const QString& id) {
    const QList<ItemDaSinapse*> l = visiveis<ItemDaSinapse>(u"sinapse-item-"_qs + id);
    return l.isEmpty() ? nullptr : l.first();
}

std::optional<Zerudad> companheira(const QString& nome) {
    for (const Zerudad& z : servicos::sinapses().todas())
        if (z.nome == nome) return z;
    return std::nullopt;
}

// This computer's automations of a companion, by id.
QStringList agendadasDe(const QString& sinapseId) {
    QStringList r;
    for (const Automacao& a : servicos::automacoes().todas())
        if (a.sinapseId == sinapseId) r << a.id;
    r.sort();
    return r;
}

QString idDaAutomacao(const QString& sinapseId, const QString& rotinaId) {
    return u"sinapse:"_qs + sinapseId + u':' + rotinaId;
}

// Clicks the button of an open confirmation whose text is `rotulo`.
void responder(const QString& rotulo) {
    QDialog* dialogo = esperar<QDialog>(u"sinapse-confirmar"_qs);
    ASSERT_TRUE(dialogo) << "a confirmation is asked";
    QPushButton* botao = nullptr;
    for (QPushButton* b : dialogo->findChildren<QPushButton*>())
        if (b->text() == rotulo) botao = b;
    ASSERT_TRUE(botao) << rotulo.toStdString();
    clicar(botao);
}

// The panel beside the open conversation when it is that companion's, or none. The panel
// rebuilds its column as the state changes, so its controls are looked up when used.
sinapse_page::PainelDaSinapse* painelDe(const QString& id) {
    for (auto* p : visiveis<sinapse_page::PainelDaSinapse>())
        if (p->sinapseId() == id && p->findChild<QWidget*>(u"sinapse-secao-"_qs + idioma::t(u"Rotinas"_qs)))
            return p;
    return nullptr;
}

// Clicks a control of that companion's panel (inside the card named `cartao`, when given) as
// soon as it stays put long enough: the panel may rebuild its column meanwhile.
void clicarNoPainel(const QString& id, const QString& cartao, const QString& nome) {
    const bool clicado = apoio::girarAte(
        [&] {
            sinapse_page::PainelDaSinapse* p = painelDe(id);
            QList<QWidget*> dentro;
            if (p) dentro = cartao.isEmpty() ? QList<QWidget*>{p} : p->findChildren<QWidget*>(cartao);
            QWidget* alvo = nullptr;
            for (QWidget* d : std::as_const(dentro))
                for (QWidget* w : d->findChildren<QWidget*>(nome))
                    if (!alvo && w->isVisible()) alvo = w;
            if (!alvo) return false;
            const QPointer<QWidget> w(alvo);
            trazerAVista(w);
            if (!w || !w->isVisible() || !dentroDaJanela(w)) return false;
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            return true;
        },
        kLimite);
    if (!clicado) {
        // What the panel held, to tell a hidden control from a missing one.
        QStringList visto;
        if (sinapse_page::PainelDaSinapse* p = painelDe(id))
            for (QWidget* w : p->findChildren<QWidget*>(nome))
                visto << (w->parentWidget() ? w->parentWidget()->objectName() : QString()) +
                             (w->isVisible() ? u" visível"_qs : u" oculto"_qs);
        else
            visto << u"sem painel"_qs;
        FAIL() << "no visible control to click on the panel: " << nome.toStdString() << " ["
               << visto.join(u", "_qs).toStdString() << "]";
    }
}

// Opens a companion from the list: its conversation, with its panel beside it in a wide window.
bool abrirPelaLista(QWidget* janela, const QString& id) {
    companheirasNaLista();
    ItemDaSinapse* linha = nullptr;
    apoio::girarAte([&] { return (linha = linhaDaCompanheira(id)) != nullptr; }, kLimite);
    if (!linha) return false;
    ativar(janela);
    clicar(linha);
    return apoio::girarAte([&] { return painelDe(id) != nullptr; }, kLimite);
}

// Creates another companion from the panel of one the account has, as a person does.
void criarOutra(QWidget* janela, const QString& doPainel, const QString& nome, const QString& quem) {
    clicarNoPainel(doPainel, QString(), u"sinapse-criar-outra"_qs);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "the panel offers to create another companion";
    PersonalizarSinapse* dialogo = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            dialogo = esperar<PersonalizarSinapse>(u"sinapse-personalizar"_qs);
            return dialogo && dialogo->pronta();
        },
        kLimite));
    digitar(dialogo->findChild<QLineEdit*>(u"sinapse-nome"_qs), nome);
    foto(dialogo, quem + u"_03_criando_a_companheira"_qs);
    clicar(dialogo->findChild<QPushButton*>(u"sinapse-salvar"_qs));
    ASSERT_TRUE(apoio::girarAte([&] { return companheira(nome).has_value(); }, kLimite));
    ASSERT_TRUE(apoio::girarAte([] { return visiveis<PersonalizarSinapse>().isEmpty(); }, kLimite))
        << "saved, the dialog closes";
    ativar(janela);
}

// Adds a routine that runs on this computer, as the routine editor's "Salvar" hands it to the
// panel: the editor names this computer for a routine placed on it.
void adicionarRotinaNestePc(const QString& id, const QString& titulo, const QString& instrucao) {
    RotinaDaSinapse r;
    r.id = u"r-"_qs + QString::number(QDateTime::currentMSecsSinceEpoch());
    r.titulo = titulo;
    r.instrucao = instrucao;
    r.quando = Json{{"freq", "diaria"}, {"hora", "07:00"}};
    r.onde = u"pc"_qs;
    r.aparelho = servicos::automacoes().idAparelho();
    r.ativa = true;
    apoio::aguardar(servicos::sinapses().salvarRotina(id, r), kLimite);
}

// Deletes a companion from its row's context menu in the list, confirming it.
void excluirPelaLista(const QString& id) {
    companheirasNaLista();
    ItemDaSinapse* linha = linhaDaCompanheira(id);
    ASSERT_TRUE(linha);
    // A right click, as a person opens it: the press opens the menu.
    QTest::mouseClick(linha, Qt::RightButton, {}, linha->rect().center());
    MenuAberto* menu = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const QList<MenuAberto*> l = visiveis<MenuAberto>();
            menu = l.isEmpty() ? nullptr : l.first();
            return menu != nullptr;
        },
        kLimite))
        << "the row's menu opens";
    menu->fechar(QVariant(u"excluir"_qs));
    responder(idioma::t(u"Confirmar"_qs));
}

class UmaContaDoisComputadores : public ProgramaDeUmLado {
protected:
    // One side signed in as Ana, with a window wide enough for a companion's panel beside its
    // conversation, once the account's companions were read.
    void comecarComputador(const QString& quem) {
        comecarPessoa();
        ASSERT_FALSE(HasFatalFailure());
        entrar(janela, kAna, kChaveDaAna, quem);
        ASSERT_FALSE(HasFatalFailure());
        janela->resize(1280, 860);
        ASSERT_TRUE(apoio::girarAte([] { return servicos::sinapses().buscado(); }, kLimite))
            << "the account's companions are read at sign-in";
    }
};

} // namespace

// The notebook: only run by the test below, in a process of its own.
TEST_F(UmaContaDoisComputadores, DISABLED_Notebook) {
    comecarComputador(u"notebook"_qs);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(companheira(kBit)) << "the account's companion is here";

    // ---- From her companion's panel Ana creates another.
    const QString bit = companheira(kBit)->id;
    ASSERT_TRUE(abrirPelaLista(janela, bit)) << "the companion opens with its panel";
    foto(janela, u"notebook_02_painel_do_bit"_qs);
    criarOutra(janela, bit, kNina, u"notebook"_qs);
    ASSERT_FALSE(HasFatalFailure());
    const QString nina = companheira(kNina)->id;
    marcar(u"notebook:criou"_qs);

    // ---- She adds a routine that runs on this computer.
    adicionarRotinaNestePc(nina, kRegar, kInstrucaoDeRegar);
    ASSERT_FALSE(HasFatalFailure());
    QString regar;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            for (const RotinaDaSinapse& r : companheira(kNina).value_or(Zerudad{}).rotinas)
                if (r.titulo == kRegar) regar = r.id;
            return !regar.isEmpty();
        },
        kLimite))
        << "the account took the routine";
    const RotinaDaSinapse rotina = [&] {
        // Named: a loop over a member reached through a returned optional would outlive it.
        const std::optional<Zerudad> dela = companheira(kNina);
        for (const RotinaDaSinapse& r : dela.value_or(Zerudad{}).rotinas)
            if (r.id == regar) return r;
        return RotinaDaSinapse{};
    }();
    EXPECT_EQ(rotina.onde, u"pc");
    EXPECT_EQ(rotina.aparelho, servicos::automacoes().idAparelho()) << "it names this computer";
    ASSERT_TRUE(apoio::girarAte([&] { return agendadasDe(nina) == QStringList{idDaAutomacao(nina, regar)}; },
                                kLimite))
        << "it is scheduled here";
    EXPECT_EQ(servicos::automacoes().porId(idDaAutomacao(nina, regar))->titulo, kRegar);
    marcar(u"notebook:rotina:"_qs + regar);

    // ---- A routine the account holds for every computer is scheduled here too.
    ASSERT_TRUE(esperarMarco(u"escritorio:rotina-de-todos"_qs));
    voltarAoPrograma();
    QStringList asDuas{idDaAutomacao(nina, regar), idDaAutomacao(nina, kDeTodos)};
    asDuas.sort();
    EXPECT_EQ(agendadasDe(nina), asDuas) << agendadasDe(nina).join(u", "_qs).toStdString();

    // ---- She deletes the companion here.
    excluirPelaLista(nina);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(apoio::girarAte([&] { return !companheira(kNina); }, kLimite));
    EXPECT_TRUE(agendadasDe(nina).isEmpty()) << "nothing of it stays scheduled here";
    foto(janela, u"notebook_05_excluida"_qs);
    marcar(u"notebook:excluiu"_qs);

    // ---- Once the desktop has loaded after it, it does not come back here either.
    ASSERT_TRUE(esperarMarco(u"escritorio:terminou"_qs));
    voltarAoPrograma();
    EXPECT_FALSE(companheira(kNina)) << "the deleted companion does not come back";
    EXPECT_TRUE(agendadasDe(nina).isEmpty());
    EXPECT_TRUE(apoio::girarAte([&] { return companheirasNaLista() && !linhaDaCompanheira(nina); }, kLimite));
    marcar(u"notebook:terminou"_qs);
}

// The office desktop: only run by the test below, in a process of its own.
TEST_F(UmaContaDoisComputadores, DISABLED_Escritorio) {
    comecarComputador(u"escritorio"_qs);
    ASSERT_FALSE(HasFatalFailure());

    // ---- The companion made on the notebook shows here once the program comes to the front.
    ASSERT_TRUE(esperarMarco(u"notebook:criou"_qs));
    voltarAoPrograma();
    const std::optional<Zerudad> achada = companheira(kNina);
    ASSERT_TRUE(achada) << "the account's new companion reaches this computer";
    const QString nina = achada->id;
    ASSERT_TRUE(companheirasNaLista());
    ASSERT_TRUE(apoio::girarAte([&] { return linhaDaCompanheira(nina) != nullptr; }, kLimite))
        << "it is in this computer's list";
    foto(janela, u"escritorio_02_companheira_do_notebook"_qs);

    // ---- The notebook's routine shows on this panel but is not scheduled here.
    QString regar;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const Json m = pedir("GET", u"/_controle/marcos"_qs, Json(), {}, true).json;
            for (const Json& x : m.value("marcos", Json::array()))
                if (const QString t = json::formaDeTexto(x); t.startsWith(u"notebook:rotina:"_qs))
                    regar = t.mid(16);
            apoio::girarAte([] { return false; }, 100);
            return !regar.isEmpty();
        },
        kLimite));
    voltarAoPrograma();
    bool temARotina = false;
    for (const RotinaDaSinapse& r : companheira(kNina).value_or(Zerudad{}).rotinas)
        if (r.id == regar) {
            temARotina = true;
            EXPECT_EQ(r.onde, u"pc");
            EXPECT_NE(r.aparelho, servicos::automacoes().idAparelho()) << "it names the notebook";
        }
    EXPECT_TRUE(temARotina) << "the routine made on the notebook reaches this computer";
    EXPECT_TRUE(agendadasDe(nina).isEmpty()) << "another computer's routine is never scheduled here: "
                                             << agendadasDe(nina).join(u", "_qs).toStdString();

    // ---- The account gives the companion a routine for every computer (as another of the
    // account's clients does), with the companion's revision.
    const auto daConta = [&] {
        const Json r = pedir("GET", u"/v1/zu/sinapses"_qs, Json(), kChaveDaAna.toUtf8()).json;
        for (const Json& s : r.value("sinapses", Json::array()))
            if (s.value("id", Json()) == json::js(nina)) return s;
        return Json();
    };
    const Json antes = daConta();
    ASSERT_TRUE(antes.is_object());
    Json rotinas = antes.value("rotinas", Json::array());
    rotinas.push_back(Json{{"id", json::js(kDeTodos)},
                           {"titulo", json::js(kResumo)},
                           {"instrucao", "Resuma o meu dia."},
                           {"quando", Json{{"freq", "diaria"}, {"hora", "18:00"}}},
                           {"onde", "pc"},
                           {"ativa", true},
                           {"ultima", 0},
                           {"proxima", 0}});
    ASSERT_EQ(pedir("PATCH", u"/v1/zu/sinapses/"_qs + nina,
                    Json{{"rotinas", rotinas}, {"revisao", antes.value("revisao", Json(0))}},
                    kChaveDaAna.toUtf8())
                  .status,
              200);
    voltarAoPrograma();
    EXPECT_EQ(agendadasDe(nina), QStringList{idDaAutomacao(nina, kDeTodos)})
        << "a routine of every computer is scheduled here, the notebook's is not";
    if (const std::optional<Automacao> a = servicos::automacoes().porId(idDaAutomacao(nina, kDeTodos))) {
        EXPECT_EQ(a->titulo, kResumo);
        EXPECT_EQ(a->aparelhoId, servicos::automacoes().idAparelho());
    }
    marcar(u"escritorio:rotina-de-todos"_qs);

    // ---- The deletion on the notebook reaches this computer: its list and its schedule.
    ASSERT_TRUE(esperarMarco(u"notebook:excluiu"_qs));
    voltarAoPrograma();
    EXPECT_FALSE(companheira(kNina)) << "the companion deleted on the notebook leaves this computer";
    EXPECT_TRUE(agendadasDe(nina).isEmpty()) << "a deleted companion's routines stay scheduled here: "
                                             << agendadasDe(nina).join(u", "_qs).toStdString();
    EXPECT_TRUE(apoio::girarAte([&] { return companheirasNaLista() && !linhaDaCompanheira(nina); }, kLimite))
        << "nor is it in the list";
    foto(janela, u"escritorio_04_excluida_no_notebook"_qs);
    // Nor does a later load bring anything of it back.
    voltarAoPrograma();
    EXPECT_FALSE(companheira(kNina));
    EXPECT_TRUE(agendadasDe(nina).isEmpty());
    marcar(u"escritorio:terminou"_qs);
    ASSERT_TRUE(esperarMarco(u"notebook:terminou"_qs));
}

TEST_F(UmaContaDoisComputadores, UmaContaDuasCasasUmServidor) {
    // ---- The account server, as a person starts it.
    QProcess servidor;
    iniciarContaLocal(servidor);
    ASSERT_FALSE(HasFatalFailure());

    // ---- Two homes, one person, at the same time.
    rodarLados(u"UmaContaDoisComputadores"_qs, {u"Notebook"_qs, u"Escritorio"_qs});

    // ---- What the server holds at the end: the seed's companion alone, the other created once
    // and deleted once.
    const Json estado = estadoDoServidor();
    QStringList nomes;
    for (const Json& z : estado["contas"][kIdDaAna.toStdString()]["sinapses"].value("lista", Json::array()))
        nomes << json::formaDeTexto(z.value("nome", Json("")));
    EXPECT_EQ(nomes, QStringList{kBit});
    const Json criacoes =
        pedir("GET", u"/_controle/pedidos?metodo=POST&caminho=/v1/zu/sinapses"_qs, Json(), {}, true)
            .json.value("pedidos", Json::array());
    ASSERT_EQ(criacoes.size(), 1u) << criacoes.dump();
    EXPECT_EQ(criacoes[0].value("corpo", Json::object()).value("nome", Json()), json::js(kNina));
    const Json exclusoes =
        pedir("GET", u"/_controle/pedidos?metodo=DELETE&caminho=/v1/zu/sinapses/*"_qs, Json(), {}, true)
            .json.value("pedidos", Json::array());
    EXPECT_EQ(exclusoes.size(), 1u) << "one computer deleted it, once: " << exclusoes.dump();

    encerrarContaLocal(servidor);
}
