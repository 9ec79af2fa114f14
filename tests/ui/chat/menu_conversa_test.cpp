#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "apoio/idioma_de_teste.h"
#include "core/app_state/servicos.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/chat/menu_conversa.h"

#include "apoio/janela_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/texto/idioma.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/navegacao/gaveta_apoio.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace gaveta_teste;
using namespace menu_conversa;

QStringList valores(const QList<SecaoDoMenu>& secoes) {
    QStringList r;
    for (const SecaoDoMenu& s : secoes) {
        if (s.itens.isEmpty()) continue;
        for (const ItemDoMenu& i : s.itens)
            r << i.valor.toString();
        r << u"|"_qs;
    }
    return r;
}

TEST(MenuConversa, EntriesFollowWhatIsOffered) {
    const struct {
        const char* nome;
        CondicoesDoMenu c;
        QStringList esperado;
    } casos[] = {
        {"a new chat in the header: only the notices",
         {.comAvisos = true, .naoLidas = 3},
         {u"avisos"_qs, u"|"_qs}},
        {"a panel of the mosaic",
         {.temConversa = true},
         {u"nome"_qs, u"pin"_qs, u"lado"_qs, u"copiar"_qs, u"|"_qs}},
        {"the header of a shared room",
         {.temConversa = true,
          .comCompartilhar = true,
          .salaEncontrada = true,
          .podePararCompartilhar = true,
          .podeTirarDaEquipe = true,
          .podeAdicionarPessoas = true,
          .podeCompartilharComEquipe = true,
          .comCheckpoints = true,
          .comFixadas = true,
          .comAvisos = true},
         {u"nome"_qs, u"pin"_qs, u"lado"_qs, u"share"_qs, u"dados"_qs, u"ver-pessoas"_qs, u"parar"_qs,
          u"tirar"_qs, u"pessoas"_qs, u"equipe"_qs, u"copiar"_qs, u"checkpoints"_qs, u"fixadas"_qs, u"|"_qs,
          u"avisos"_qs, u"|"_qs}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(valores(secoes(c.c)), c.esperado);
    }
    EXPECT_EQ(secoes({.comAvisos = true, .naoLidas = 3})[1].itens[0].rotulo, u"Meus avisos (3)");
    EXPECT_EQ(secoes({.comAvisos = true})[1].itens[0].rotulo, u"Meus avisos");
    EXPECT_EQ(secoes({.temConversa = true, .fixada = true})[0].itens[1].rotulo, u"Desafixar");
    EXPECT_EQ(secoes({.temConversa = true})[0].itens[1].rotulo, u"Fixar");
    EXPECT_EQ(secoes({.temConversa = true})[0].itens[0].chave, u"menu-conversa-item-nome"_qs);
}

TEST(MenuConversa, TheTooltipNamesTheUnreadNotices) {
    EXPECT_EQ(dica(0), u"Mais opções da conversa");
    EXPECT_EQ(dica(3), u"Mais opções da conversa · Meus avisos (3)");
    MenuDaConversa com({.naoLidas = 3});
    EXPECT_EQ(com.objectName(), u"menu-conversa-nova");
    EXPECT_EQ(com.toolTip(), dica(3));
    EXPECT_FALSE(com.findChild<QLabel*>(u"menu-conversa-nao-lido"_qs)->isHidden());
    MenuDaConversa sem({});
    EXPECT_TRUE(sem.findChild<QLabel*>(u"menu-conversa-nao-lido"_qs)->isHidden());
}

class MenuDaConversaNaTela : public Gaveta {
public:
    void TearDown() override {
        apoio::refazerFaixasDoTopo();
        apoio::refazerAreaTrabalho();
        Gaveta::TearDown();
    }
};

TEST_F(MenuDaConversaNaTela, CopyingPutsTheWholeConversationOnTheClipboard) {
    Conversation c = guardar(u"c1"_qs, {}, 0, false, u"Receita"_qs);
    Message resposta(app_state::newId(), u"c1"_qs, u"assistant"_qs,
                     {ContentPart::text(u"  pão de queijo  "_qs)}, kAgora + 10, kAgora + 10);
    resposta.status = u"completed"_qs;
    apoio::aguardar(servicos::db().upsertMessage(resposta));
    QWidget janela;
    janela.resize(600, 400);
    auto* botao = new MenuDaConversa({.conversa = c}, AcoesDoMenu::doSistema(), &janela);
    janela.show();
    QGuiApplication::clipboard()->clear();
    botao->capturarIdentidadeParaTeste();
    apoio::aguardar(botao->agirParaTeste(u"copiar"_qs));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Você\nolá\n\n---\n\nLumora\npão de queijo");
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Copiado"_qs});

    // Another account's conversation copies nothing and says nothing.
    c.conta = u"outro"_qs;
    apoio::aguardar(servicos::db().upsertConversation(c));
    AvisoNoTopo::esconderAvisos();
    QGuiApplication::clipboard()->clear();
    apoio::aguardar(botao->agirParaTeste(u"copiar"_qs));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());

    // A switch of the local account since the menu opened: nothing is copied.
    c.conta = u"eu"_qs;
    apoio::aguardar(servicos::db().upsertConversation(c));
    ASSERT_TRUE(apoio::aguardar(servicos::store().setContaLocal(u"outra"_qs)));
    apoio::aguardar(botao->agirParaTeste(u"copiar"_qs));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(MenuDaConversaNaTela, ASideChatKeepsTheFirstOneOpenAndJoinsTheMosaic) {
    ProviderProfile p;
    p.id = u"px"_qs;
    p.name = u"Provedor X"_qs;
    p.baseUrl = u"http://127.0.0.1:1"_qs;
    p.model = u"modelo-x"_qs;
    ProviderProfile outro = p;
    outro.id = u"py"_qs;
    e().provedores().definirProvedores({outro, p});
    Conversation c = guardar(u"c1"_qs, u"P"_qs);
    c.providerId = u"px"_qs;
    apoio::aguardar(servicos::db().upsertConversation(c));
    apoio::aguardar(e().conversaAberta().abrirConversa(u"c1"_qs));
    QWidget janela;
    auto* botao = new MenuDaConversa({.conversa = c}, AcoesDoMenu::doSistema(), &janela);
    janela.show();
    apoio::aguardar(botao->agirParaTeste(u"lado"_qs));
    ASSERT_TRUE(e().conversaAberta().atual());
    EXPECT_EQ(e().conversaAberta().atual()->id, u"c1");
    const QStringList mosaico = servicos_ui::areaTrabalho().mosaico();
    ASSERT_EQ(mosaico.size(), 1);
    EXPECT_NE(mosaico[0], u"c1");
    const auto nova = apoio::aguardar(servicos::db().getConversation(mosaico[0]));
    ASSERT_TRUE(nova);
    EXPECT_EQ(nova->providerId, u"px");
    EXPECT_EQ(nova->projeto, u"P");
}

} // namespace

// The drawer's rename box starts from the name the list shows: an untitled chat's in the
// person's language, never the stored marker; kept as it was, nothing is renamed.
TEST_F(MenuDaConversaNaTela, RenameStartsFromTheShownName) {
    Idioma::aplicar(u"en"_qs);
    const Conversation c = guardar(u"c1"_qs, {}, 0, false, u"Nova conversa"_qs);
    QWidget janela;
    janela.resize(700, 500);
    menu_conversa::AcoesDoMenu acoes = menu_conversa::AcoesDoMenu::doSistema();
    QStringList feitos;
    acoes.renomear = [&feitos](QString id, QString nome) -> QCoro::Task<> {
        feitos << id + u'=' + nome;
        co_return;
    };
    auto* botao = new MenuDaConversa({.conversa = c}, acoes, &janela);
    janela.show();
    botao->capturarIdentidadeParaTeste();
    for (const bool mudar : {false, true}) {
        SCOPED_TRACE(mudar);
        auto renomeando = botao->agirParaTeste(u"nome"_qs);
        QLineEdit* campo = nullptr;
        ASSERT_TRUE(apoio::girarAte([&] {
            largura::Painel* p = largura::painelAberto(&janela);
            return p && (campo = p->findChild<QLineEdit*>(u"campo"_qs)) != nullptr;
        }));
        EXPECT_EQ(campo->text(), u"New chat"_qs);
        if (mudar) campo->setText(u"Trip to Lisbon"_qs);
        QTest::mouseClick(largura::painelAberto(&janela)->findChild<QPushButton*>(u"ok"_qs), Qt::LeftButton);
        apoio::aguardar(std::move(renomeando));
    }
    EXPECT_EQ(feitos, QStringList{u"c1=Trip to Lisbon"_qs});
    apoio::refazerIdioma();
}
