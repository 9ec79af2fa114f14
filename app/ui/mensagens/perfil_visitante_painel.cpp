/*
 * Shows a website visitor's profile as a column of labels and rebuilds that column whole each time
 * the conversation controller signals a change. Every build and every click on the link first
 * calls the `atual` callback; once it answers false, the next build leaves the panel blank. The
 * free coroutine at the end asks the same question before it opens the panel and hands the
 * callback on, so opening, drawing and following the link share one condition.
 */
#include "ui/mensagens/perfil_visitante_painel.h"

#include "mensagens/conversa/conversa_mensagens.h"
#include "mensagens/site/envio_chatwoot.h"
#include "plataforma/abrir_externo.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using envio_chatwoot_textos::textoEnvioSite;

PainelPerfilVisitante::PainelPerfilVisitante(PerfilVisitanteSite perfil, ControleConversaMensagens* controle,
                                             std::function<bool()> atual, QWidget* pai)
    : QWidget(pai), _perfil(std::move(perfil)), _controle(controle), _atual(std::move(atual)) {
    setObjectName(u"painel-perfil-visitante"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    // With a null controller nothing triggers a rebuild, so the panel keeps what the constructor's
    // own call to _montar() drew.
    if (_controle)
        connect(_controle, &ControleConversaMensagens::mudou, this, &PainelPerfilVisitante::_montar);
    _montar();
}

void PainelPerfilVisitante::_montar() {
    // The old content goes and an empty widget takes its place before the check below. Returning
    // early therefore leaves a blank panel; checking first would leave the old personal data on
    // screen.
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    _conteudo = new QWidget(this);
    _coluna->addWidget(_conteudo);
    if (!atual()) return;
    const tema::Cores& cores = tema::atual().cores();
    auto* c = new QVBoxLayout(_conteudo);
    c->setContentsMargins(20, 16, 20, 16);
    c->setSpacing(8);
    c->addWidget(componentes::rotulo(textoEnvioSite(u"Dados do visitante"_s), "tituloDeDialogo"));
    // Only "site_login" counts as identified by the site: it also decides whether the customer ID
    // and the record link appear. Any kind other than the two named here, an empty one included,
    // gets the "sem identificação" text.
    const bool site = _perfil.kind == u"site_login";
    const QString confianca = site ? u"Identificação recebida do site na data abaixo."_s
                              : _perfil.kind == u"guest_informado"
                                  ? u"Dados informados pelo visitante."_s
                                  : u"Sem identificação confirmada pelo site."_s;
    QLabel* linha = componentes::rotulo(textoEnvioSite(confianca), nullptr);
    linha->setObjectName(u"confianca-do-perfil"_s);
    linha->setWordWrap(true);
    c->addWidget(linha);
    // Seconds since the epoch, shown in local time. Zero or a negative number means no date, and
    // the row is left out.
    if (_perfil.identificado_em >= 1) {
        const QDateTime quando = QDateTime::fromSecsSinceEpoch(_perfil.identificado_em);
        const QLocale local;
        QLabel* data = componentes::rotulo(local.toString(quando.date(), QLocale::LongFormat) + u" · "_s +
                                               local.toString(quando.time(), QLocale::ShortFormat),
                                           "secundario");
        data->setObjectName(u"data-do-perfil"_s);
        c->addWidget(data);
    }
    QLabel* aviso = componentes::textoSimples(
        textoEnvioSite(u"Este registro não confirma uma sessão atual nem concede acesso ao Lumora."_s), 12,
        cores.naSuperficieVariante);
    aviso->setWordWrap(true);
    c->addWidget(aviso);
    // The ID is blanked unless the kind is "site_login", and the loop skips empty values, so a
    // guest's profile shows no ID row even if one is stored.
    const QList<QPair<QString, QString>> campos{
        {u"Nome"_s, _perfil.nome},
        {u"E-mail"_s, _perfil.email},
        {u"Telefone"_s, _perfil.telefone},
        {u"ID do cliente no site"_s, site ? _perfil.id_cliente : QString()}};
    for (const auto& [rotulo, valor] : campos) {
        if (valor.isEmpty()) continue;
        QLabel* l = componentes::rotuloDeTexto(textoEnvioSite(rotulo) + u": "_s + valor, _conteudo);
        l->setObjectName(u"campo-do-perfil"_s);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        c->addWidget(l);
    }
    if (site && !_perfil.cadastro_url.isEmpty()) {
        QPushButton* b = componentes::botao(textoEnvioSite(u"Abrir cadastro no site"_s), nullptr, _conteudo);
        b->setObjectName(u"abrir-cadastro"_s);
        connect(b, &QPushButton::clicked, this, &PainelPerfilVisitante::abrirCadastro);
        c->addWidget(b, 0, Qt::AlignLeft);
    }
    c->addStretch();
}

void PainelPerfilVisitante::abrirCadastro() {
    // The conversation may have changed since the button was drawn, so the condition is asked
    // again at the click.
    if (!atual()) return;
    // Anything but an https address with a host and no user information is ignored.
    if (!conversa_mensagens::cadastroPodeAbrir(_perfil.cadastro_url)) return;
    abrir_externo::abrir(QUrl(_perfil.cadastro_url, QUrl::StrictMode));
}

namespace perfil_visitante_painel {

QCoro::Task<> abrirPerfilVisitanteComCustodia(QWidget* contexto, PerfilVisitanteSite perfil,
                                              ControleConversaMensagens* controle,
                                              std::function<bool()> atual) {
    if (!atual || !atual()) co_return;
    // The builder below may run after the controller is destroyed; the QPointer then yields null,
    // which the panel's constructor accepts.
    QPointer<ControleConversaMensagens> c(controle);
    co_await largura::mostrarPainel(
        [perfil, c, atual](largura::Painel&) -> QWidget* {
            return new PainelPerfilVisitante(perfil, c, atual);
        },
        contexto, std::nullopt, true, true);
}

} // namespace perfil_visitante_painel
