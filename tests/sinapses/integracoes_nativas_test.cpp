// The desktop companion chosen from the presence settings, the desktop mascot following the
// app's place in front or behind, the mood and the alert reaching its state file, and the
// alert clicked on the desktop: with a real mascot child (this program in mascot mode).

#include "sinapses/integracoes_nativas.h"

#include "apoio/mascote_do_programa.h"
#include "apoio/sinapses_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "data/store_preferencias.h"
#include "sinapses/alertas.h"
#include "sinapses/mascote_desktop.h"
#include "sinapses/presenca.h"
#include "sinapses/sinapses_estado.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

Zerudad sinapse(const char* id, const char* nome) {
    Zerudad s;
    s.id = QString::fromLatin1(id);
    s.nome = QString::fromLatin1(nome);
    return s;
}

class IntegracoesNativas : public ::testing::Test {
protected:
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste& sinapses = apoio::sinapsesDoPrograma();

    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        limpar();
        apoio::AnfitriaoDoMascoteDeTeste& m = apoio::anfitriaoDoMascote();
        m.programa = [] { return QCoreApplication::applicationFilePath(); };
        m.pasta = [this] { return pasta.path(); };
        sinapses.contaAtual = [this] { return conta; };
        sinapses.estado().registrarParaTeste(sinapse("s1", "Lia"));
        sinapses.estado().registrarParaTeste(sinapse("s2", "Tico"));
        // On the controller this case starts with.
        integracoes = std::make_unique<IntegracoesDasSinapses>(sinapses.estado(), presenca, alertas,
                                                               apoio::mascoteDoPrograma());
    }
    void TearDown() override {
        integracoes.reset();
        limpar();
    }
    void limpar() {
        apoio::reiniciarMascoteDoPrograma();
        sinapses.refazer();
    }
    void registrar() {
        (*integracoes)
            .registrar({
                .abrir = [this](QString id) { abertas << id; },
                .emFrente = [this] { return emFrente; },
                .reduzirMovimento = [] { return false; },
                .ouvirCicloDeVida = [this](QObject*, std::function<void()> f) { cicloMudou = std::move(f); },
                .ouvirMovimento = {},
            });
    }
    void sistema(const char* id, bool baloes = true) {
        aguardar(presenca.definir(conta, QString::fromLatin1(id),
                                  {.modo = ModoDePresenca::sistema, .baloesDeAlerta = baloes}));
    }
    void irPara(bool frente) {
        emFrente = frente;
        cicloMudou();
    }
    void esperarAFila() { aguardar((*integracoes)._esperarParaTeste()); }
    Json estado() const {
        return ArquivosDoMascote::ler(pasta.filePath(u"sinapse-mascote.json"_s)).value_or(Json());
    }

    QTemporaryDir pasta;
    PresencaDasSinapses presenca;
    AlertasDaSinapse alertas;
    std::unique_ptr<IntegracoesDasSinapses> integracoes;
    QString conta = u"conta"_s;
    bool emFrente = true;
    std::function<void()> cicloMudou;
    QStringList abertas;
};

TEST_F(IntegracoesNativas, TheDesktopCompanionRunsOnlyWhileTheAppIsBehind) {
    registrar();
    IntegracoesDasSinapses& i = (*integracoes);
    EXPECT_EQ(i.modo(), u"desligado"_s); // nobody on the desktop
    sistema("s2");
    EXPECT_EQ(i.chave(), u"conta:s2"_s);
    EXPECT_EQ(i.modo(), u"desktop-interno"_s); // the app is in front
    esperarAFila();
    EXPECT_FALSE(apoio::mascoteDoPrograma().ligado());

    irPara(false);
    EXPECT_EQ(i.modo(), u"desktop"_s);
    esperarAFila();
    ASSERT_TRUE(apoio::mascoteDoPrograma().ligado());
    EXPECT_EQ(estado()["sinapseId"], "s2");
    EXPECT_EQ(estado()["humor"], "acenando"); // the engine's current mood

    // The desktop companion's mood reaches the file; another companion's does not.
    VigiaDoHumor::compartilhado(sinapses.estado(), sinapse("s1", "Lia")).reagir(HumorDaSinapse::bravo);
    esperarAFila();
    EXPECT_EQ(estado()["humor"], "acenando");
    VigiaDoHumor::compartilhado(sinapses.estado(), sinapse("s2", "Tico")).reagir(HumorDaSinapse::rindo);
    esperarAFila();
    EXPECT_EQ(estado()["humor"], "rindo");

    // Two on the desktop: the chosen one wins.
    sistema("s1");
    EXPECT_EQ(i.chave(), u"conta:s1"_s); // none chosen: the first in the list
    sinapses.estado().preferencias({.mascoteEscolhida = u"s2"_s});
    EXPECT_EQ(i.chave(), u"conta:s2"_s);
    sinapses.estado().preferencias({.mascoteEscolhida = u"s1"_s});
    EXPECT_EQ(i.chave(), u"conta:s1"_s);
    esperarAFila();
    EXPECT_EQ(estado()["sinapseId"], "s1");

    // Back in front: the window stops.
    irPara(true);
    EXPECT_EQ(i.modo(), u"desktop-interno"_s);
    esperarAFila();
    EXPECT_FALSE(apoio::mascoteDoPrograma().ligado());
    irPara(false);
    esperarAFila();
    EXPECT_TRUE(apoio::mascoteDoPrograma().ligado());

    // The mascot switched off, or signed out: no desktop companion, whatever the presence says.
    sinapses.estado().preferencias({.modoMascote = u"desligado"_s});
    EXPECT_EQ(i.modo(), u"desligado"_s);
    esperarAFila();
    EXPECT_FALSE(apoio::mascoteDoPrograma().ligado());
    sinapses.estado().preferencias({.modoMascote = u"app"_s});
    esperarAFila();
    EXPECT_TRUE(apoio::mascoteDoPrograma().ligado());
    conta.clear();
    i._ler();
    EXPECT_EQ(i.modo(), u"desligado"_s);
    esperarAFila();
    EXPECT_FALSE(apoio::mascoteDoPrograma().ligado());
}

TEST_F(IntegracoesNativas, TheAlertReachesTheFileAndOnlyTheCurrentOneOpens) {
    sistema("s1");
    registrar();
    irPara(false);
    esperarAFila();
    ASSERT_TRUE(apoio::mascoteDoPrograma().ligado());
    EXPECT_TRUE(estado()["alerta"].is_null());

    AlertasDaSinapse& alertas = this->alertas;
    alertas.loja = nullptr;
    std::unique_ptr<Preferencias> loja = aguardar(Preferencias::abrir(pasta.filePath(u"prefs.json"_s)));
    alertas.loja = loja.get();
    const AlertaDaSinapse a{conta,
                            u"s1"_s,
                            u"atividade:1"_s,
                            u"Você esqueceu o anexo."_s,
                            relogio::agoraUs(),
                            TipoDeAlertaDaSinapse::lembrete};
    ASSERT_TRUE(aguardar(alertas.oferecer(
        a, [this] { return conta; }, [] { return OpcoesDosAlertas{}; })));
    esperarAFila();
    EXPECT_EQ(estado()["alerta"], (Json{{"id", json::utf8(a.id())}, {"tipo", "lembrete"}}));

    // An id that is no longer the current alert opens nothing.
    (*integracoes)._abrirAlerta(u"s1"_s, QString(64, u'0'));
    (*integracoes)._abrirAlerta(u"s2"_s, a.id());
    EXPECT_TRUE(abertas.isEmpty());
    EXPECT_TRUE(alertas.atual(conta, u"s1"_s));

    // Balloons off: the alert leaves the state file at the next re-derivation.
    sistema("s1", false);
    esperarAFila();
    EXPECT_TRUE(estado()["alerta"].is_null());
    alertas.loja = nullptr;
}

// "esconder" on the desktop: the companion named (none: the chosen one) goes back into its
// conversation and the mascot back into the app; nothing before the ties are registered, and
// a companion that is not there changes nothing.
TEST_F(IntegracoesNativas, HidingFromTheDesktopPutsTheCompanionBackIntoItsConversation) {
    sistema("s1");
    sistema("s2");
    SinapsesEstado& estado = sinapses.estado();
    estado.preferencias({.mascoteEscolhida = u"s2"_s, .modoMascote = u"desligado"_s});
    integracoes->voltarParaConversa(u"s1"_s);
    EXPECT_EQ(presenca.ler(conta, u"s1"_s).modo, ModoDePresenca::sistema);
    EXPECT_EQ(estado.preferenciasAtuais().modoMascote, u"desligado"_s);

    registrar();
    integracoes->voltarParaConversa(u"s9"_s);
    EXPECT_EQ(estado.preferenciasAtuais().modoMascote, u"desligado"_s);
    integracoes->voltarParaConversa(u"s1"_s);
    EXPECT_EQ(presenca.ler(conta, u"s1"_s).modo, ModoDePresenca::conversa);
    EXPECT_EQ(presenca.ler(conta, u"s2"_s).modo, ModoDePresenca::sistema);
    EXPECT_EQ(estado.preferenciasAtuais().modoMascote, u"app"_s);

    estado.preferencias({.modoMascote = u"desligado"_s});
    integracoes->voltarParaConversa(std::nullopt);
    EXPECT_EQ(presenca.ler(conta, u"s2"_s).modo, ModoDePresenca::conversa);
    EXPECT_EQ(estado.preferenciasAtuais().modoMascote, u"app"_s);
    esperarAFila();
}

} // namespace
