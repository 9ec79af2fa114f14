#include "ui/mensagens/cartao_dos_canais.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/esvaziar.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/canais_bot.h"
#include "ui/mensagens/chat_site_acoes.h"
#include "ui/mensagens/conectar_meta.h"
#include "ui/mensagens/modelos_whatsapp_page.h"
#include "ui/mensagens/servicos_dos_canais.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace canais_mensagens {

namespace {

QWidget* linha(const QString& chave, const QString& titulo, const QString& subtitulo, QPushButton* acao) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(chave);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    QLabel* t = componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie);
    t->setWordWrap(true);
    textos->addWidget(t);
    QLabel* s = componentes::textoSimples(subtitulo, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
    s->setWordWrap(true);
    textos->addWidget(s);
    h->addLayout(textos, 1);
    h->addWidget(acao);
    return w;
}

QCoro::Task<> abrirAtendente(QWidget* contexto) {
    largura::OpcoesDoPainel forma;
    forma.largura = 1200;
    forma.altura = 1000;
    co_await largura::abrirPainel(
        contexto,
        [](largura::Painel& painel) -> QWidget* {
            auto* pagina = new AtendentePage(servicos().atendente);
            QPointer<largura::Painel> p(&painel);
            QObject::connect(pagina, &AtendentePage::fechar, pagina, [p] {
                if (p) p->fechar();
            });
            return pagina;
        },
        forma);
}

// The rows below the bot channels, which keep their own state and follow the account
// themselves.
void preencher(QFrame* cartao) {
    auto* v = cartao->findChild<QVBoxLayout*>(u"canais-resto"_s);
    componentes::esvaziar(v);
    const QList<ContaMensageiro> contas = servicos().contas ? servicos().contas() : QList<ContaMensageiro>{};
    v->addWidget(chat_do_site::chatDoSiteCartao());
    QPushButton* meta = componentes::botao(idioma::t(u"Conectar"_s));
    meta->setObjectName(u"canais-meta-conectar"_s);
    QPointer<QFrame> vivo(cartao);
    QObject::connect(meta, &QPushButton::clicked, cartao, [vivo] {
        if (vivo) assincrono::soltar(ConectarMeta::conectar(vivo), u"[mensagens] "_s);
    });
    v->addWidget(linha(u"canais-meta"_s, u"Facebook e Instagram"_s,
                       idioma::t(u"Messenger e Instagram das suas Páginas"_s), meta));
    if (servicos().atendente.estado && !contas.isEmpty()) {
        QPushButton* atendente = componentes::botao(idioma::t(u"Configurar"_s));
        atendente->setObjectName(u"canais-atendente"_s);
        QObject::connect(atendente, &QPushButton::clicked, cartao, [vivo] {
            if (vivo) assincrono::soltar(abrirAtendente(vivo), u"[mensagens] "_s);
        });
        v->addWidget(linha(u"canais-atendente-linha"_s, idioma::t(u"Atendente IA"_s),
                           idioma::t(u"Como a IA atende em cada caixa"_s), atendente));
    }
    for (const ContaMensageiro& conta : contas) {
        if (conta.canal() != u"whatsapp") continue;
        QPushButton* abrir = componentes::botao(idioma::t(u"Modelos de mensagem"_s));
        abrir->setObjectName(u"canais-modelos-"_s + conta.id);
        QObject::connect(abrir, &QPushButton::clicked, cartao, [vivo, conta] {
            if (vivo) assincrono::soltar(abrirModelos(vivo, conta), u"[mensagens] "_s);
        });
        const QString apelido = conta.apelido.size() > 80 ? conta.apelido.left(79) + u'…' : conta.apelido;
        v->addWidget(linha(u"canais-whatsapp-"_s + conta.id, apelido, u"WhatsApp"_s, abrir));
    }
}

} // namespace

QCoro::Task<> abrirPaginaDoAtendente(QWidget* contexto) {
    co_await abrirAtendente(contexto);
}

QCoro::Task<> abrirModelos(QWidget* contexto, ContaMensageiro conta) {
    largura::OpcoesDoPainel forma;
    forma.largura = 1200;
    forma.altura = 1000;
    co_await largura::abrirPainel(
        contexto,
        [conta](largura::Painel& painel) -> QWidget* {
            auto* pagina = new ModelosWhatsappPage(conta);
            QPointer<largura::Painel> p(&painel);
            QObject::connect(pagina, &ModelosWhatsappPage::fechar, pagina, [p] {
                if (p) p->fechar();
            });
            return pagina;
        },
        forma);
}

QWidget* cartaoDosCanais() {
    if (!servicos().contas) return nullptr;
    auto* cartao = new QFrame;
    cartao->setObjectName(u"canais-de-mensagens"_s);
    cartao->setProperty("papel", u"cartao"_s);
    auto* v = new QVBoxLayout(cartao);
    v->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    v->setSpacing(tema::espaco::xs);
    v->addWidget(new CanaisBot);
    auto* resto = new QVBoxLayout;
    resto->setObjectName(u"canais-resto"_s);
    resto->setContentsMargins(0, 0, 0, 0);
    resto->setSpacing(tema::espaco::xs);
    v->addLayout(resto);
    preencher(cartao);
    if (servicos().aoMudar) {
        QPointer<QFrame> vivo(cartao);
        servicos().aoMudar(cartao, [vivo] {
            if (vivo) preencher(vivo);
        });
    }
    return cartao;
}

} // namespace canais_mensagens
