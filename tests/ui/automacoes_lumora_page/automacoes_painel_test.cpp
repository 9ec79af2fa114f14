#include "ui/automacoes_lumora_page/automacoes_painel.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "core/hooks_lumora/hooks_lumora.h"
#include "core/loja_plugins/loja_plugins.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "ui/automacoes_lumora_page/automacoes_lumora_page.h"
#include "ui/automacoes_lumora_page/dialogo_de_automacao.h"
#include "ui/base/controles.h"
#include "ui/tarefas/tarefas_painel.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kInicio = 1'700'000'000'000;

class PainelDeAutomacoes : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar(kInicio);
        a().reiniciarParaTeste();
        limpar();
        a().definirIdAparelho(u"ap-1"_s);
        a().iniciarExecucao = [this](Automacao x) -> QCoro::Task<QString> {
            rodadas << x.id;
            co_return u"t"_s + QString::number(rodadas.size());
        };
    }
    void TearDown() override {
        a().reiniciarParaTeste();
        limpar();
        relogio::RelogioManual::desinstalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    static Automacoes& a() { return Automacoes::instance(); }
    static void limpar() {
        QDir pasta(a()._raiz());
        for (const QString& n : pasta.entryList(QDir::Files))
            pasta.remove(n);
    }
    // The shown card of an automation (rows of an earlier listing wait hidden for deletion).
    static QFrame* visivel(QWidget& onde, const QString& id) {
        for (QFrame* c : onde.findChildren<QFrame*>(u"automacao-"_s + id))
            if (c->isVisible()) return c;
        return nullptr;
    }
    static int visiveis(QWidget& onde) {
        int n = 0;
        for (QFrame* c : onde.findChildren<QFrame*>(QRegularExpression(u"^automacao-"_s)))
            n += c->isVisible();
        return n;
    }
    static QFrame* cartao(QWidget& onde, const QString& id) {
        QFrame* c = nullptr;
        EXPECT_TRUE(apoio::girarAte([&] { return (c = visivel(onde, id)) != nullptr; }, 5'000));
        return c;
    }
    QStringList rodadas;
};

// The editor: "Salvar" waits for an instruction, the interval shows only for every-N-minutes
// and what it gives is what was typed; an automation being edited fills its fields.
TEST_F(PainelDeAutomacoes, TheEditorGivesWhatWasTyped) {
    // The theme is there before the dialog, as in the program.
    tema::aplicar(tema::Modo::claro, 1.0);
    DialogoDeAutomacao d(std::nullopt, {});
    d.show();
    auto* salvar = d.findChild<QPushButton*>(u"salvar"_s);
    auto* instrucao = d.findChild<QPlainTextEdit*>(u"instrucao"_s);
    auto* frequencia = d.findChild<QComboBox*>(u"frequencia"_s);
    auto* intervalo = d.findChild<QSpinBox*>(u"intervalo"_s);
    auto* proxima = d.findChild<QDateTimeEdit*>(u"proxima"_s);
    ASSERT_TRUE(salvar && instrucao && frequencia && intervalo && proxima);
    EXPECT_FALSE(salvar->isEnabled());
    EXPECT_FALSE(intervalo->isEnabled()) << "daily by default";
    // A daily schedule shows no minutes beside it, and the dialog keeps its height either way.
    const auto rotuloDoIntervalo = [&d] {
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->text() == u"Intervalo em minutos (15 ou mais)"_s) return l;
        return static_cast<QLabel*>(nullptr);
    };
    ASSERT_TRUE(rotuloDoIntervalo());
    QApplication::processEvents();
    const int alturaDiaria = d.height();
    const int topoDaProxima = proxima->mapTo(&d, QPoint()).y();
    for (const FrequenciaAutomacao f :
         {FrequenciaAutomacao::diariamente, FrequenciaAutomacao::semanalmente, FrequenciaAutomacao::umaVez}) {
        frequencia->setCurrentIndex(frequencia->findData(int(f)));
        QApplication::processEvents();
        EXPECT_FALSE(intervalo->isVisible()) << int(f);
        EXPECT_FALSE(rotuloDoIntervalo()->isVisible()) << int(f);
    }
    frequencia->setCurrentIndex(frequencia->findData(int(FrequenciaAutomacao::aCadaHora)));
    QApplication::processEvents();
    EXPECT_TRUE(intervalo->isVisible());
    EXPECT_TRUE(rotuloDoIntervalo()->isVisible());
    EXPECT_EQ(d.height(), alturaDiaria);
    EXPECT_EQ(proxima->mapTo(&d, QPoint()).y(), topoDaProxima) << "the fields below moved";
    frequencia->setCurrentIndex(frequencia->findData(int(FrequenciaAutomacao::diariamente)));
    QApplication::processEvents();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&d, escuro ? u"dialogo_de_automacao_diaria_escuro"_s
                                        : u"dialogo_de_automacao_diaria_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_EQ(proxima->dateTime().toMSecsSinceEpoch(), kInicio + 3'600'000 - (kInicio + 3'600'000) % 60'000);
    instrucao->setPlainText(u"   "_s);
    EXPECT_FALSE(salvar->isEnabled());
    instrucao->setPlainText(u" Resuma os e-mails "_s);
    EXPECT_TRUE(salvar->isEnabled());
    frequencia->setCurrentIndex(frequencia->findData(int(FrequenciaAutomacao::aCadaHora)));
    EXPECT_TRUE(intervalo->isEnabled());
    intervalo->setValue(5);
    EXPECT_EQ(intervalo->value(), 15) << "never under 15 minutes";
    d.findChild<QLineEdit*>(u"titulo"_s)->setText(u"E-mails"_s);
    QApplication::processEvents();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&d, escuro ? u"dialogo_de_automacao_escuro"_s : u"dialogo_de_automacao_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_TRUE(apoio::cortados(&d).isEmpty()) << apoio::cortados(&d).join(u"; "_s).toStdString();
    salvar->click();
    ASSERT_TRUE(d.dados());
    EXPECT_EQ(d.dados()->instrucao, u"Resuma os e-mails"_s);
    EXPECT_EQ(d.dados()->titulo, u"E-mails"_s);
    EXPECT_EQ(d.dados()->frequencia, FrequenciaAutomacao::aCadaHora);
    EXPECT_EQ(d.dados()->intervaloMinutos, 15);

    Automacao atual;
    atual.titulo = u"<b>Semanal</b>"_s;
    atual.instrucao = u"Revise"_s;
    atual.frequencia = FrequenciaAutomacao::semanalmente;
    atual.proximaExecucao = kInicio + 86'400'000;
    DialogoDeAutomacao edicao(atual, {});
    EXPECT_EQ(edicao.findChild<QLineEdit*>(u"titulo"_s)->text(), u"<b>Semanal</b>"_s);
    EXPECT_EQ(edicao.findChild<QComboBox*>(u"frequencia"_s)->currentData().toInt(), int(FrequenciaAutomacao::semanalmente));
    EXPECT_EQ(edicao.findChild<QDateTimeEdit*>(u"proxima"_s)->dateTime().toMSecsSinceEpoch(), kInicio + 86'400'000);
}

// The page from the account menu lists every conversation's automations with plain-text
// titles; a new one goes to the open conversation; switching, running now, editing and
// deleting reach the manager; the switch "Todas as conversas" narrows the list.
TEST_F(PainelDeAutomacoes, ThePageListsCreatesSwitchesRunsEditsAndDeletes) {
    QString aberta;
    AutomacoesLumoraPage pagina(CatalogoHooksLumora::instance(), CatalogoPluginsLumora::instance(),
                                LojaPlugins::instance(), {}, a(), [&] { return aberta; },
                                [](const QString& id) { return id == u"c1" ? u"Planejamento <i>semanal</i>"_s : QString(); });
    pagina.resize(620, 720);
    pagina.show();
    AutomacoesPainel* painel = pagina.painelDeAutomacoes();
    ASSERT_TRUE(painel);
    EXPECT_TRUE(pagina.findChild<QLabel*>(u"sem-automacoes"_s));
    auto* nova = pagina.findChild<QPushButton*>(u"nova-automacao"_s);
    EXPECT_FALSE(nova->isEnabled()) << "no open conversation";
    int editores = 0;
    std::optional<DadosDaAutomacao> resposta;
    painel->abrirEditor = [&](QWidget*, const std::optional<Automacao>&) {
        ++editores;
        return resposta;
    };
    painel->nova();
    EXPECT_EQ(editores, 0);
    EXPECT_EQ(painel->textoDoEstado(), u"Abra uma conversa para criar uma automação nela."_s);

    aberta = u"c1"_s;
    apoio::aguardar(a().carregar());
    EXPECT_TRUE(nova->isEnabled());
    resposta = DadosDaAutomacao{u"<b>Bom dia</b>"_s, u"Resuma a agenda de hoje"_s, FrequenciaAutomacao::aCadaHora, 30,
                                kInicio + 3'600'000};
    nova->click();
    ASSERT_TRUE(apoio::girarAte([] { return Automacoes::instance().todas().size() == 1; }, 5'000));
    ASSERT_TRUE(apoio::girarAte([] { return Automacoes::instance().todas()[0].intervaloMinutos == 30; }, 5'000));
    const Automacao criada = a().todas()[0];
    EXPECT_EQ(criada.conversaId, u"c1"_s);
    EXPECT_EQ(criada.titulo, u"<b>Bom dia</b>"_s);
    apoio::aguardar(a().criar(u"c2"_s, FrequenciaAutomacao::diariamente, u"Feche o dia"_s, {}, {}, kInicio + 7'200'000, {},
                              u"Fechamento"_s));

    QFrame* c = cartao(pagina, criada.id);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->findChild<QLabel*>(u"titulo"_s)->text(), u"<b>Bom dia</b>"_s);
    EXPECT_EQ(c->findChild<QLabel*>(u"titulo"_s)->textFormat(), Qt::PlainText);
    EXPECT_TRUE(c->findChild<QLabel*>(u"agenda"_s)->text().startsWith(u"A cada 30 min · próxima "_s));
    EXPECT_EQ(c->findChild<QLabel*>(u"ultimo-estado"_s)->text(),
              u"Planejamento <i>semanal</i> · Última execução: Ainda não rodou"_s);
    EXPECT_EQ(c->findChild<QLabel*>(u"ultimo-estado"_s)->textFormat(), Qt::PlainText);
    QApplication::processEvents();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::salvarCaptura(&pagina, escuro ? u"automacoes_painel_escuro"_s : u"automacoes_painel_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_TRUE(apoio::cortados(&pagina).isEmpty()) << apoio::cortados(&pagina).join(u"; "_s).toStdString();
    pagina.resize(420, 720);
    QApplication::processEvents();
    apoio::salvarCaptura(&pagina, u"automacoes_painel_estreito"_s);
    EXPECT_TRUE(apoio::cortados(&pagina).isEmpty()) << apoio::cortados(&pagina).join(u"; "_s).toStdString();

    // Only the open conversation's.
    pagina.findChild<QCheckBox*>(u"todas-as-conversas"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return visiveis(pagina) == 1; }, 5'000));
    EXPECT_TRUE(visivel(pagina, criada.id));
    pagina.findChild<QCheckBox*>(u"todas-as-conversas"_s)->click();

    // Switched off, run now (then its controls wait for the task), edited, deleted.
    c = cartao(pagina, criada.id);
    c->findChild<Interruptor*>(u"ativa"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !Automacoes::instance().porId(criada.id)->ativa; }, 5'000));
    ASSERT_TRUE(apoio::girarAte([&] {
        c = visivel(pagina, criada.id);
        return c && c->findChild<QLabel*>(u"agenda"_s)->text().endsWith(u"Desligada"_s);
    }, 5'000));
    c->findChild<QToolButton*>(u"executar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return Automacoes::instance().porId(criada.id)->ultimoEstado == u"rodando"; }, 5'000));
    EXPECT_EQ(rodadas, QStringList{criada.id});
    c = cartao(pagina, criada.id);
    ASSERT_TRUE(apoio::girarAte([&] {
        c = visivel(pagina, criada.id);
        return c && !c->findChild<QToolButton*>(u"executar"_s)->isEnabled();
    }, 5'000));
    EXPECT_FALSE(c->findChild<QToolButton*>(u"editar"_s)->isEnabled());
    EXPECT_EQ(c->findChild<QLabel*>(u"ultimo-estado"_s)->text(),
              u"Planejamento <i>semanal</i> · Última execução: Rodando"_s);
    apoio::aguardar(a().registrarConclusao(u"t1"_s, u"terminou"_s));
    c = cartao(pagina, criada.id);
    resposta = DadosDaAutomacao{u"Bom dia"_s, u"Resuma a agenda"_s, FrequenciaAutomacao::semanalmente, 30, kInicio};
    c->findChild<QToolButton*>(u"editar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return Automacoes::instance().porId(criada.id)->revisao == 2; }, 5'000));
    EXPECT_EQ(a().porId(criada.id)->frequencia, FrequenciaAutomacao::semanalmente);
    c = cartao(pagina, criada.id);
    c->findChild<QToolButton*>(u"excluir"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !Automacoes::instance().porId(criada.id); }, 5'000));
    EXPECT_TRUE(apoio::girarAte([&] { return !visivel(pagina, criada.id) && visiveis(pagina) == 1; }, 5'000));
}

ProviderProfile provedor(const QString& id, const QString& padrao, QStringList modelos) {
    ProviderProfile p;
    p.id = id;
    p.name = id;
    p.model = padrao;
    p.models = std::move(modelos);
    return p;
}

// The engine menu: the conversation's own first, each provider's default model then its other
// models once, then the agent profiles; an edited automation's engine is selected, one that is
// gone shows as the conversation's own and is handed back untouched; a choice replaces it.
// A run's state is shown in the interface's language, the wait for this device's
// confirmation included; a state this version does not know is shown as written.
TEST_F(PainelDeAutomacoes, TheLastStateIsShownInTheInterfacesLanguage) {
    Idioma::aplicar(u"en"_s);
    const struct {
        QString estado;
        QString mostrado;
    } casos[] = {
        {QString(), u"Has not run yet"_s},
        {u"terminou"_s, u"Finished"_s},
        {u"aguardando confirmação neste aparelho"_s, u"waiting for confirmation on this device"_s},
        {u"<b>outro</b>"_s, u"<b>outro</b>"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(AutomacoesPainel::nomeDoEstado(c.estado), c.mostrado) << c.estado.toStdString();
    Idioma::aplicar(u"pt"_s);
}

TEST_F(PainelDeAutomacoes, TheEditorChoosesTheEngineThatRunsTheAutomation) {
    const QList<EntradaDoMotor> motores = dialogo_de_automacao::entradasDoMotor(
        {provedor(u"p1"_s, u"m-a"_s, {u"m-b"_s, u"m-a"_s}), provedor(u"p2"_s, QString(), {u"m-a"_s, u"x|y"_s})},
        {{u"revisor"_s, u"Revisor <b>chato</b>"_s}});
    QStringList valores, rotulos;
    for (const EntradaDoMotor& e : motores) {
        valores << e.valor;
        rotulos << e.rotulo;
    }
    EXPECT_EQ(valores, (QStringList{u""_s, u"p1|m-a"_s, u"p1|m-b"_s, u"p2|m-a"_s, u"p2|x|y"_s, u"perfil:revisor"_s}));
    EXPECT_EQ(rotulos, (QStringList{u"Como esta conversa"_s, u"m-a"_s, u"m-b"_s, u"m-a"_s, u"x|y"_s,
                                    u"Perfil: Revisor <b>chato</b>"_s}));

    const auto salvar = [](DialogoDeAutomacao& d) {
        d.findChild<QPushButton*>(u"salvar"_s)->click();
        EXPECT_TRUE(d.dados());
        return d.dados().value_or(DadosDaAutomacao{});
    };
    const auto escolher = [](DialogoDeAutomacao& d, const QString& valor) {
        auto* motor = d.findChild<QComboBox*>(u"motor"_s);
        const int i = motor->findData(valor);
        ASSERT_GE(i, 0) << valor.toStdString();
        motor->setCurrentIndex(i);
        Q_EMIT motor->activated(i);
    };
    Automacao atual;
    atual.instrucao = u"Revise"_s;
    atual.provedorId = u"p2"_s;
    atual.modelo = u"x|y"_s;
    {
        DialogoDeAutomacao d(atual, motores);
        EXPECT_EQ(d.findChild<QComboBox*>(u"motor"_s)->currentData().toString(), u"p2|x|y"_s);
        const DadosDaAutomacao r = salvar(d);
        EXPECT_EQ(r.provedorId, u"p2"_s) << "cut at the first bar";
        EXPECT_EQ(r.modelo, u"x|y"_s);
        EXPECT_TRUE(r.perfil.isEmpty());
    }
    {
        DialogoDeAutomacao d(atual, motores);
        escolher(d, u"perfil:revisor"_s);
        const DadosDaAutomacao r = salvar(d);
        EXPECT_EQ(r.perfil, u"revisor"_s);
        EXPECT_TRUE(r.provedorId.isEmpty() && r.modelo.isEmpty());
    }
    {
        DialogoDeAutomacao d(atual, motores);
        escolher(d, QString());
        const DadosDaAutomacao r = salvar(d);
        EXPECT_TRUE(r.perfil.isEmpty() && r.provedorId.isEmpty() && r.modelo.isEmpty());
    }
    atual.provedorId = u"removido"_s;
    atual.modelo = u"velho"_s;
    atual.perfil = u"sumiu"_s;
    {
        DialogoDeAutomacao d(atual, motores);
        EXPECT_EQ(d.findChild<QComboBox*>(u"motor"_s)->currentIndex(), 0) << "a gone engine shows as the conversation's";
        const DadosDaAutomacao r = salvar(d);
        EXPECT_EQ(r.perfil, u"sumiu"_s) << "untouched, the stored engine is kept";
        EXPECT_EQ(r.provedorId, u"removido"_s);
        EXPECT_EQ(r.modelo, u"velho"_s);
    }

    // What the editor gives reaches the automation, made or edited.
    apoio::aguardar(a().carregar());
    AutomacoesPainel painel(a(), [] { return u"c1"_s; }, {}, false, nullptr, [motores] { return motores; });
    std::optional<DadosDaAutomacao> resposta = DadosDaAutomacao{
        u"Revisão"_s, u"Revise o PR"_s, FrequenciaAutomacao::diariamente, 60, kInicio + 3'600'000, {}, u"p1"_s, u"m-b"_s};
    painel.abrirEditor = [&](QWidget*, const std::optional<Automacao>&) { return resposta; };
    painel.nova();
    ASSERT_TRUE(apoio::girarAte([] { return Automacoes::instance().todas().size() == 1; }, 5'000));
    const Automacao criada = a().todas()[0];
    EXPECT_EQ(criada.provedorId, u"p1"_s);
    EXPECT_EQ(criada.modelo, u"m-b"_s);
    EXPECT_TRUE(criada.perfil.isEmpty());
    resposta = DadosDaAutomacao{u"Revisão"_s, u"Revise o PR"_s, FrequenciaAutomacao::diariamente, 60,
                                kInicio + 3'600'000, u"revisor"_s, {}, {}};
    painel.editar(criada.id);
    ASSERT_TRUE(apoio::girarAte([&] { return Automacoes::instance().porId(criada.id)->perfil == u"revisor"; }, 5'000));
    EXPECT_TRUE(a().porId(criada.id)->provedorId.isEmpty());
    EXPECT_TRUE(a().porId(criada.id)->modelo.isEmpty());

    tema::aplicar(tema::Modo::claro, 1.0);
    DialogoDeAutomacao d(*a().porId(criada.id), motores);
    d.show();
    QApplication::processEvents();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&d, escuro ? u"dialogo_de_automacao_motor_escuro"_s : u"dialogo_de_automacao_motor_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_TRUE(apoio::cortados(&d).isEmpty()) << apoio::cortados(&d).join(u"; "_s).toStdString();
}

// A conversation's tasks side panel has its automations: the tab counts them, lists only
// them, and a new one is made for that conversation.
TEST_F(PainelDeAutomacoes, TheTasksPanelOfAConversationHoldsItsAutomations) {
    apoio::aguardar(a().carregar());
    apoio::aguardar(a().criar(u"outra"_s, FrequenciaAutomacao::diariamente, u"Feche o dia"_s, {}, {}, kInicio + 60'000,
                              {}, u"De outra"_s));
    TarefasPainel painel(u"c1"_s);
    painel.resize(380, 640);
    painel.show();
    const int aba = 3;
    ASSERT_EQ(painel.abas()->count(), 5);
    EXPECT_EQ(painel.abas()->tabText(aba), u"Automações"_s);
    EXPECT_FALSE(painel.findChild<QLabel*>(u"tarefas-contador-automacoes"_s)) << "none of this conversation";
    painel.abas()->setCurrentIndex(aba);
    EXPECT_EQ(painel.abaAtual(), u"automacoes"_s);
    AutomacoesPainel* automacoes = painel.painelDeAutomacoes();
    ASSERT_TRUE(automacoes);
    EXPECT_EQ(visiveis(painel), 0) << "another conversation's automation is not listed";
    automacoes->abrirEditor = [](QWidget*, const std::optional<Automacao>&) {
        return std::optional(DadosDaAutomacao{u"Resumo <i>daqui</i>"_s, u"Resuma a conversa"_s,
                                              FrequenciaAutomacao::diariamente, 60, kInicio + 3'600'000});
    };
    painel.findChild<QPushButton*>(u"nova-automacao"_s)->click();
    ASSERT_TRUE(apoio::girarAte([] { return Automacoes::instance().daConversa(u"c1"_s).size() == 1; }, 5'000));
    const Automacao criada = a().daConversa(u"c1"_s)[0];
    QFrame* c = cartao(painel, criada.id);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->findChild<QLabel*>(u"titulo"_s)->text(), u"Resumo <i>daqui</i>"_s);
    EXPECT_EQ(visiveis(painel), 1);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.findChild<QLabel*>(u"tarefas-contador-automacoes"_s); }));
    EXPECT_EQ(painel.findChild<QLabel*>(u"tarefas-contador-automacoes"_s)->text(), u"1"_s);
    QApplication::processEvents();
    // Nothing runs past the side panel's right edge (it has no horizontal scroll).
    EXPECT_LE(automacoes->mapTo(&painel, QPoint(automacoes->width(), 0)).x(), painel.width());
    EXPECT_LE(c->mapTo(&painel, QPoint(c->width(), 0)).x(), painel.width());
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&painel, escuro ? u"tarefas_painel_automacoes_escuro"_s : u"tarefas_painel_automacoes_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_TRUE(apoio::cortados(&painel).isEmpty()) << apoio::cortados(&painel).join(u"; "_s).toStdString();
    // Its own switch shows every conversation's.
    painel.findChild<QCheckBox*>(u"todas-as-conversas"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return visiveis(painel) == 2; }, 5'000));
}

} // namespace
