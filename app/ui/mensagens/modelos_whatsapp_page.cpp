/*
 * Shows the message templates of one WhatsApp account and lets an administrator create or delete
 * them. Each load takes a new generation number, and its answer is used only if no later load has
 * begun. Loads, creations and deletions that succeed end in the same redraw, which rebuilds the
 * whole column from the stored list and error text. A creation comes back from its panel as JSON
 * text, goes to the top of the list and is followed by a delayed reload. The page can be destroyed
 * during any wait, so the coroutines go on through a guarded pointer.
 */
#include "ui/mensagens/modelos_whatsapp_page.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "mensagens/modelo_mensagens.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aviso_mensagens.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The most of a server text a card shows (a body is at most 1024 characters when it is sent).
constexpr int kMaiorTextoDoCartao = 2048;

// The ellipsis counts towards the limit: with 120, a text of 121 becomes 119 characters and "…",
// while one of 120 is left whole. The limit must be at least 1.
QString limitado(const QString& texto, int teto) {
    return texto.size() > teto ? texto.left(teto - 1) + u'…' : texto;
}

const QList<QPair<QString, QString>>& idiomas() {
    // Built on first use and kept for the program's life, so returning a reference is valid.
    static const QList<QPair<QString, QString>> l = {{u"pt_BR"_s, u"Português (Brasil)"_s},
                                                     {u"en_US"_s, u"English (US)"_s},
                                                     {u"es"_s, u"Español"_s},
                                                     {u"ja"_s, u"日本語"_s}};
    return l;
}

QLabel* simples(const QString& texto, tema::Papel papel, const QColor& cor, bool negrito = false) {
    QLabel* l = componentes::textoSimples(texto, papel, cor, negrito);
    // A long server text grows downwards instead of forcing the card wider.
    l->setWordWrap(true);
    return l;
}

} // namespace

namespace modelos_whatsapp_page {

QString rotuloDaCategoria(const QString& categoria) {
    if (categoria == u"MARKETING") return u"Marketing"_s;
    if (categoria == u"AUTHENTICATION") return u"Autenticação"_s;
    // Also the answer for a category not known here, so a card never lacks a label.
    return u"Utilidade"_s;
}

QString rotuloDoIdioma(const QString& codigo) {
    for (const auto& [c, rotulo] : idiomas())
        if (c == codigo) return rotulo;
    return codigo;
}

// Only these exact interface codes are matched; anything else starts in Brazilian Portuguese.
QString idiomaInicial(const QString& codigoDaInterface) {
    if (codigoDaInterface == u"en") return u"en_US"_s;
    if (codigoDaInterface == u"es") return u"es"_s;
    if (codigoDaInterface == u"ja") return u"ja"_s;
    return u"pt_BR"_s;
}

QList<ModeloDeMensagem> comONovo(const ModeloDeMensagem& novo, const QList<ModeloDeMensagem>& lista) {
    QList<ModeloDeMensagem> r{novo};
    // Name and language together identify a template. Adding "promo" in es replaces an older
    // "promo" in es but keeps the one in pt_BR, and the others keep their order.
    for (const ModeloDeMensagem& m : lista)
        if (!(m.nome() == novo.nome() && m.idioma() == novo.idioma())) r << m;
    return r;
}

} // namespace modelos_whatsapp_page

using namespace modelos_whatsapp_page;

// ---- The badge

QString SeloDoEstadoDoModelo::rotulo(const QString& estado) {
    if (estado == u"APPROVED") return u"Aprovado pela Meta"_s;
    if (estado == u"REJECTED") return u"Rejeitado"_s;
    if (estado == u"PAUSED") return u"Pausado"_s;
    if (estado == u"DISABLED") return u"Desativado"_s;
    // Covers a template still in review and any state not listed above.
    return u"Em análise"_s;
}

// PAUSED has no branch, so it shares the amber of the review state and only the text tells them
// apart.
QColor SeloDoEstadoDoModelo::cor(const QString& estado) {
    if (estado == u"APPROVED") return QColor(0x15, 0x80, 0x3D);
    if (estado == u"REJECTED") return QColor(0xB9, 0x1C, 0x1C);
    if (estado == u"DISABLED") return QColor(0x6B, 0x72, 0x80);
    return QColor(0xB4, 0x53, 0x09);
}

SeloDoEstadoDoModelo::SeloDoEstadoDoModelo(const QString& estado, QWidget* pai) : QLabel(pai) {
    setTextFormat(Qt::PlainText);
    // rotulo gives the Portuguese text that serves as the translation key, so it is translated
    // here.
    setText(idioma::t(rotulo(estado)));
    const QColor c = cor(estado);
    // One colour in three strengths: 12% for the fill, 50% for the border and full for the text.
    setStyleSheet(
        u"QLabel { background: %1; border: 1px solid %2; color: %3; border-radius: 10px;"
        " padding: 1px 8px; font-size: 12pt; font-weight: 600; }"_s.arg(
            tema::css(componentes::comAlfa(c, 0.12)), tema::css(componentes::comAlfa(c, 0.5)), tema::css(c)));
    // Maximum keeps the pill no wider than its text when the row has spare room.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// ---- The list

ModelosWhatsappPage::ModelosWhatsappPage(ContaMensageiro conta, QWidget* pai)
    : QWidget(pai), _conta(std::move(conta)), _sessao(MensagensApi::capturarSessao()),
      _canal(Mensageiros::de(_conta.canal())) {
    // The session captured above serves every later request of this page, including the ones made
    // by the create page.
    setObjectName(u"modelos-whatsapp"_s);
    // In a panel the page stands as tall as a list needs, not as its first line.
    setMinimumSize(560, 520);
    const tema::Cores& c = tema::atual().cores();
    auto* externa = new QVBoxLayout(this);
    externa->setContentsMargins(0, 0, 0, 0);
    externa->setSpacing(0);
    auto* barra = new QWidget;
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    QToolButton* voltar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
    voltar->setObjectName(u"modelos-fechar"_s);
    // The button only emits the signal; whoever hosts the page has to take it away.
    connect(voltar, &QToolButton::clicked, this, &ModelosWhatsappPage::fechar);
    h->addWidget(voltar);
    auto* titulos = new QVBoxLayout;
    titulos->setSpacing(0);
    titulos->addWidget(componentes::rotulo(idioma::t(u"Modelos de mensagem"_s), "tituloDeDialogo"));
    titulos->addWidget(
        simples(limitado(_conta.apelido, 120), tema::Papel::subtituloDeLista, c.naSuperficieVariante));
    h->addLayout(titulos, 1);
    // The same permission decides whether the cards get a delete button. Without it the page only
    // reads.
    if (_conta.possoAdministrar()) {
        QPushButton* novo = componentes::botao(idioma::t(u"Novo modelo"_s), "preenchido");
        novo->setObjectName(u"modelos-novo"_s);
        connect(novo, &QPushButton::clicked, this,
                [this] { assincrono::soltar(_novo(), u"[mensagens] "_s); });
        h->addWidget(novo);
    }
    QToolButton* atualizar = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Atualizar"_s));
    atualizar->setObjectName(u"modelos-atualizar"_s);
    connect(atualizar, &QToolButton::clicked, this, &ModelosWhatsappPage::carregar);
    h->addWidget(atualizar);
    externa->addWidget(barra);
    QVBoxLayout* coluna = nullptr;
    QScrollArea* rolagem = componentes::paginaRolavel(coluna, 820);
    // Must be set before the first _redesenhar, which empties this layout without testing the
    // pointer.
    _lista = coluna;
    externa->addWidget(rolagem, 1);
    _redesenhar();
    carregar();
}

void ModelosWhatsappPage::carregar() {
    // A second click while generation 1 is loading starts generation 2; when the first answer
    // arrives, 1 no longer matches and it is dropped.
    assincrono::soltar(_carregar(++_geracao), u"[mensagens] "_s);
}

QCoro::Task<> ModelosWhatsappPage::_carregar(quint64 geracao) {
    QPointer<ModelosWhatsappPage> eu(this);
    // The old error goes at once, but the old list stays on screen while the new one loads.
    _erro.clear();
    _redesenhar();
    try {
        std::vector<ModeloDeMensagem> r = co_await _canal->modelosTodos(_sessao, _conta);
        // The pointer is tested first because the generation is read from the page itself.
        if (!eu || eu->_geracao != geracao) co_return;
        eu->_modelos = QList<ModeloDeMensagem>(r.begin(), r.end());
    } catch (...) {
        if (!eu || eu->_geracao != geracao) co_return;
        eu->_erro = mensagens_api::textoDoErroDeMensagens(std::current_exception());
        // An unset list means still loading, so a failed first load must store an empty one or the
        // spinner would hide the error. A list from an earlier load is kept and shown below the
        // error.
        if (!eu->_modelos) eu->_modelos = QList<ModeloDeMensagem>{};
    }
    eu->_redesenhar();
}

void ModelosWhatsappPage::_redesenhar() {
    const tema::Cores& c = tema::atual().cores();
    // takeAt hands over the layout item, which must be deleted here. Its widget is removed
    // separately, and spacers and stretches have none.
    while (QLayoutItem* item = _lista->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    // Unset means no load has finished yet; an empty list is a real answer and gets its own notice
    // below.
    if (!_modelos) {
        QWidget* g = componentes::girador(24, 2.5);
        g->setObjectName(u"modelos-carregando"_s);
        _lista->addWidget(g, 0, Qt::AlignHCenter);
        _lista->addStretch(1);
        return;
    }
    _lista->addWidget(
        simples(idioma::t(u"Fora da janela de 24 horas, a Meta só deixa enviar um modelo aprovado. Crie "
                          u"aqui e envie para aprovação; o resultado costuma sair em minutos."_s),
                tema::Papel::corpo, c.naSuperficieVariante));
    // The error comes before the empty notice, so a failed load is not reported as an account
    // without templates.
    if (!_erro.isEmpty()) {
        auto* cartao = new QFrame;
        cartao->setObjectName(u"modelos-erro"_s);
        cartao->setStyleSheet(u"QFrame { background: %1; border-radius: 10px; }"_s.arg(
            tema::css(componentes::comAlfa(c.erro, 0.14))));
        auto* v = new QVBoxLayout(cartao);
        v->addWidget(simples(limitado(_erro, 600), tema::Papel::corpo, c.erro));
        _lista->addWidget(cartao);
    } else if (_modelos->isEmpty()) {
        QLabel* vazio = simples(idioma::t(u"Nenhum modelo nesta conta ainda."_s), tema::Papel::corpo,
                                c.naSuperficieVariante);
        vazio->setObjectName(u"modelos-vazio"_s);
        vazio->setAlignment(Qt::AlignHCenter);
        _lista->addWidget(vazio);
    }
    const bool administra = _conta.possoAdministrar();
    // as_const keeps the loop from detaching, and so copying, the shared list.
    for (const ModeloDeMensagem& m : std::as_const(*_modelos)) {
        auto* cartao = new QFrame;
        // The language is part of the object name because one template name can have a card for
        // each language.
        cartao->setObjectName(u"modelo-"_s + m.nome() + u'-' + m.idioma());
        cartao->setProperty("papel", u"cartao"_s);
        auto* v = new QVBoxLayout(cartao);
        v->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
        v->setSpacing(tema::espaco::xs);
        auto* linha = new QHBoxLayout;
        QLabel* nome =
            componentes::textoSimples(limitado(m.nome(), 120), 14, c.naSuperficie, true,
                                      QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        linha->addWidget(nome, 1);
        linha->addWidget(new SeloDoEstadoDoModelo(m.estado()));
        if (administra) {
            QToolButton* apagar = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Apagar"_s));
            apagar->setObjectName(u"modelo-apagar-"_s + m.nome());
            // Copied for the lambda because m refers into _modelos, which a reload may replace
            // before the click.
            const QString n = m.nome();
            connect(apagar, &QToolButton::clicked, this,
                    [this, n] { assincrono::soltar(_apagar(n), u"[mensagens] "_s); });
            linha->addWidget(apagar);
        }
        v->addLayout(linha);
        v->addWidget(simples(idioma::t(rotuloDaCategoria(m.categoria())) + u" · "_s +
                                 limitado(rotuloDoIdioma(m.idioma()), 40),
                             tema::Papel::subtituloDeLista, c.naSuperficieVariante));
        if (!m.cabecalho().isEmpty())
            v->addWidget(simples(limitado(m.cabecalho(), 120), tema::Papel::corpo, c.naSuperficie, true));
        v->addWidget(simples(limitado(m.texto(), kMaiorTextoDoCartao), tema::Papel::corpo, c.naSuperficie));
        if (!m.rodape().isEmpty())
            v->addWidget(
                simples(limitado(m.rodape(), 120), tema::Papel::subtituloDeLista, c.naSuperficieVariante));
        // The reason is shown only for a rejected template, even if another state carries one.
        if (m.estado() == u"REJECTED" && !m.motivo().isEmpty()) {
            QLabel* motivo = simples(idioma::t(u"Motivo da Meta"_s) + u": "_s + limitado(m.motivo(), 600),
                                     tema::Papel::subtituloDeLista, c.erro);
            motivo->setObjectName(u"modelo-motivo"_s);
            v->addWidget(motivo);
        }
        _lista->addWidget(cartao);
    }
    _lista->addSpacing(96);
    // Takes the spare height, so a short list stays at the top.
    _lista->addStretch(1);
}

QCoro::Task<> ModelosWhatsappPage::_apagar(QString nome) {
    QPointer<ModelosWhatsappPage> eu(this);
    const QString texto =
        idioma::t(u"O modelo {nome} sai da sua conta na Meta, em todos os idiomas. Não dá para criar "
                  u"outro com o mesmo nome por 4 semanas."_s)
            .replace(u"{nome}"_s, limitado(nome, 120));
    const std::optional<QVariant> sim = co_await dialogos_da_gaveta::perguntar(
        this, idioma::t(u"Apagar o modelo?"_s), texto,
        {{idioma::t(u"Cancelar"_s), std::nullopt, u"modelo-apagar-cancelar"_s},
         {idioma::t(u"Apagar"_s), QVariant(true), u"modelo-apagar-confirmar"_s, true, true}});
    // The page is tested before the answer, as it may have closed with the dialog open. Cancelling
    // gives no value and ends here.
    if (!eu || !sim || !sim->toBool()) co_return;
    try {
        co_await eu->_canal->apagarModelo(eu->_sessao, eu->_conta, nome);
        if (!eu) co_return;
        // Deletion goes by name alone, so the cards of that name go in every language. The list is
        // read again through eu because a reload may have replaced it during the request.
        if (eu->_modelos) eu->_modelos->removeIf([&](const ModeloDeMensagem& m) { return m.nome() == nome; });
        eu->_redesenhar();
    } catch (...) {
        // After a failure the list is untouched, and the error is a passing notice rather than the
        // page's error card.
        if (eu)
            visual_mensagens::avisarMensagens(
                eu, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

QCoro::Task<> ModelosWhatsappPage::_novo() {
    QPointer<ModelosWhatsappPage> eu(this);
    largura::OpcoesDoPainel forma;
    forma.largura = 1100;
    forma.altura = 900;
    forma.dispensavel = false;
    // Copied so that the panel's builder does not depend on this page.
    const ContaMensageiro conta = _conta;
    const SessaoDeMensagens sessao = _sessao;
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        this,
        [conta, sessao](largura::Painel& painel) -> QWidget* {
            auto* pagina = new NovoModeloPage(conta, sessao, Idioma::codigo());
            QPointer<largura::Painel> p(&painel);
            // The result travels as a QVariant, so the template's map is turned into text here and
            // parsed again below. The guarded pointer makes a late signal harmless once the panel
            // is gone.
            QObject::connect(pagina, &NovoModeloPage::criado, pagina, [p](ModeloDeMensagem m) {
                if (p) p->fechar(QVariant(json::texto(m.mapa)));
            });
            QObject::connect(pagina, &NovoModeloPage::cancelado, pagina, [p] {
                // Closing without a value leaves r empty, which ends _novo without a change.
                if (p) p->fechar();
            });
            return pagina;
        },
        forma);
    if (!eu || !r) co_return;
    const std::optional<Json> mapa = json::tentarLer(r->toString());
    if (!mapa || !mapa->is_object()) co_return;
    // The creation can finish before any list has loaded; the new template then stands alone until
    // a load brings the rest.
    eu->_modelos = comONovo(ModeloDeMensagem{*mapa}, eu->_modelos.value_or(QList<ModeloDeMensagem>{}));
    eu->_redesenhar();
    visual_mensagens::avisarMensagens(eu, idioma::t(u"Modelo enviado para a aprovação da Meta."_s));
    // The inserted entry is only what the creation returned; 4000 ms later a normal load replaces
    // it with the server's list. The page is both the timer's context and tested again, as it may
    // close in between.
    relogio::depois(kRecargaDepoisDeCriarMs, eu, [eu] {
        if (eu) eu->carregar();
    });
}
