// The inbox's channels card of the connections tab: its rows follow the inbox's accounts, and
// each WhatsApp account's button opens that account's templates.

#include "ui/mensagens/cartao_dos_canais.h"

#include "mensagens/mensagens_apoio.h"

#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/canais_bot.h"
#include "ui/mensagens/modelos_whatsapp_page.h"
#include "ui/mensagens/servicos_dos_canais.h"

#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

class CartaoDosCanais : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        instalarServicos();
        tela.resize(1100, 900);
        tela.show();
    }
    void instalarServicos() {
        canais_mensagens::ServicosDosCanais s;
        s.contas = [this] { return contas; };
        // `contexto` is the receiver of the connection, so Qt drops the callback when that object
        // is destroyed and a later rename can't call into it.
        s.aoMudar = [this](QObject* contexto, std::function<void()> f) {
            QObject::connect(&aviso, &QObject::objectNameChanged, contexto, std::move(f));
        };
        canais_mensagens::instalar(s);
    }
    void TearDown() override {
        // painelAberto() hands back one panel at a time, so the loop closes and asks again until
        // none is left, with a short turn of the event loop after each close.
        while (largura::Painel* p = largura::painelAberto(&tela)) {
            p->fechar();
            girar(20);
        }
        canais_mensagens::instalar({});
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // Qt emits objectNameChanged only when the name really differs, so each call makes it longer:
    // "" becomes "x", then "xx".
    void mudou() { aviso.setObjectName(aviso.objectName() + u"x"_s); }

    QList<ContaMensageiro> contas;
    QObject aviso;
    // Being the last member, the window is destroyed first, and the card laid out in it goes
    // before `aviso` and `contas`.
    QWidget tela;
};

} // namespace

TEST_F(CartaoDosCanais, RowsFollowTheAccountsAndATemplatesButtonOpensThatAccountsList) {
    // SetUp has already installed the services, so they are taken out for this check and put back
    // right after it.
    canais_mensagens::instalar({});
    EXPECT_EQ(canais_mensagens::cartaoDosCanais(), nullptr) << "nothing without the inbox's services";
    instalarServicos();
    // The server's list and `contas` are separate: the server knows the WhatsApp account from
    // here, while the card still sees an empty list and must show no row.
    servidor.mensagens.contas = Json::array({contaWhats()});
    servidor.modelosDasContas[u"whatsapp:1"_s] = {
        Json{{"nome", "aviso"}, {"idioma", "pt_BR"}, {"texto", "Oi"}}};
    QWidget* cartao = canais_mensagens::cartaoDosCanais();
    ASSERT_TRUE(cartao);
    tema::aplicar(tema::Modo::claro, 1.0);
    auto* coluna = new QVBoxLayout(&tela);
    coluna->addWidget(cartao);
    coluna->addStretch(1);
    cartao->show();
    EXPECT_TRUE(cartao->findChild<QPushButton*>(u"canais-meta-conectar"_s));
    ASSERT_TRUE(cartao->findChild<CanaisBot*>()) << "the bot channels lead the card";
    // The pointer is kept to compare identity later: a rebuilt widget would pass a mere existence
    // check.
    CanaisBot* bots = cartao->findChild<CanaisBot*>();
    EXPECT_FALSE(cartao->findChild<QWidget*>(u"canais-whatsapp-whatsapp:1"_s));
    contas = {ContaMensageiro::deMapa(contaWhats()),
              ContaMensageiro::deMapa(Json{{"id", "telegram:9"}, {"canal", "telegram"}})};
    mudou();
    girar(30);
    EXPECT_TRUE(cartao->findChild<QWidget*>(u"canais-whatsapp-whatsapp:1"_s));
    EXPECT_FALSE(cartao->findChild<QWidget*>(u"canais-whatsapp-telegram:9"_s)) << "templates are WhatsApp's";
    EXPECT_EQ(cartao->findChild<CanaisBot*>(), bots) << "the inbox's changes leave the bot rows in place";
    if (const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS"); !pasta.isEmpty()) {
        tela.grab().save(QDir(pasta).filePath(u"canais_cartao_claro.png"_s));
        tema::aplicar(tema::Modo::escuro, 1.0);
        mudou();
        girar(30);
        tela.grab().save(QDir(pasta).filePath(u"canais_cartao_escuro.png"_s));
    }
    cartao->findChild<QPushButton*>(u"canais-modelos-whatsapp:1"_s)->click();
    // The panel, its page and the list may each still be missing while this polls, hence the null
    // checks; size 1 matches the single template given to the server above.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            largura::Painel* p = largura::painelAberto(&tela);
            auto* pagina = p ? qobject_cast<ModelosWhatsappPage*>(p->conteudo()) : nullptr;
            return pagina && pagina->modelos() && pagina->modelos()->size() == 1;
        },
        20'000));
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/conta/whatsapp:1/modelos"_s).size(), 1);
}
