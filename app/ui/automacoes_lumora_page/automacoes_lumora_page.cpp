#include "ui/automacoes_lumora_page/automacoes_lumora_page.h"

#include "core/base/assincrono.h"
#include "core/hooks_lumora/hooks_lumora.h"
#include "core/texto/idioma.h"
#include "ui/automacoes_lumora_page/dialogo_de_hook.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString nomeDaAcaoDoHook(TipoAcaoHookLumora acao) {
    switch (acao) {
    case TipoAcaoHookLumora::notificacao:
        return idioma::t(u"Aviso"_s);
    case TipoAcaoHookLumora::shell:
        return idioma::t(u"Comando"_s);
    case TipoAcaoHookLumora::http:
        return u"HTTP"_s;
    default:
        return eventos_lumora::nomeDe(acao);
    }
}

// The catalogue's refusals are Portuguese sentences; those with a name in them are
// translated by their pattern, the name put back afterwards.
QString traduzirRecusaDoHook(const QString& texto) {
    const struct {
        QString modelo, prefixo, marca;
    } comNome[] = {
        {idioma::t(u"Ação sem executor disponível: {acao}."_s), u"Ação sem executor disponível: "_s, u"{acao}"_s},
        {idioma::t(u"Hook não encontrado: {id}."_s), u"Hook não encontrado: "_s, u"{id}"_s},
    };
    for (const auto& m : comNome)
        if (texto.startsWith(m.prefixo) && texto.endsWith(u'.'))
            return QString(m.modelo).replace(m.marca, texto.mid(m.prefixo.size()).chopped(1));
    return idioma::t(texto);
}

} // namespace

AutomacoesLumoraPage::AutomacoesLumoraPage(CatalogoHooksLumora& hooks, QWidget* pai)
    : QWidget(pai), abrirEditor(&DialogoDeHook::pedir), _hooks(hooks) {
    setObjectName(u"automacoes"_s);
    QVBoxLayout* coluna = componentes::paginaEm(this);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Automações"_s), "tituloDePagina"));
    coluna->addSpacing(tema::espaco::p);

    auto* cabeca = new QHBoxLayout;
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    textos->addWidget(componentes::rotulo(idioma::t(u"Hooks"_s), "tituloDeLista"));
    auto* explicacao = componentes::rotulo(
        idioma::t(u"Reações suas ao que acontece numa resposta da IA: um aviso, um comando ou um envio HTTPS."_s),
        "secundario");
    explicacao->setWordWrap(true);
    textos->addWidget(explicacao);
    cabeca->addLayout(textos, 1);
    auto* novo = componentes::botao(idioma::t(u"Novo hook"_s), "preenchido");
    novo->setObjectName(u"novo-hook"_s);
    cabeca->addWidget(novo, 0, Qt::AlignTop);
    coluna->addLayout(cabeca);

    _estado = componentes::rotulo(QString(), "secundario");
    _estado->setObjectName(u"estado"_s);
    _estado->setWordWrap(true);
    _estado->hide();
    coluna->addWidget(_estado);

    auto* caixa = new QWidget;
    caixa->setObjectName(u"lista-de-hooks"_s);
    _lista = new QVBoxLayout(caixa);
    _lista->setContentsMargins(0, tema::espaco::p, 0, 0);
    _lista->setSpacing(tema::espaco::p);
    coluna->addWidget(caixa);
    coluna->addStretch();

    connect(novo, &QPushButton::clicked, this, &AutomacoesLumoraPage::novoHook);
    connect(&_hooks, &CatalogoHooksLumora::mudou, this, &AutomacoesLumoraPage::_montarLista);
    connect(&tema::Avisos::instance(), &tema::Avisos::mudou, this, &AutomacoesLumoraPage::_pintarEstado);
    _montarLista();
}

QString AutomacoesLumoraPage::textoDoEstado() const {
    return _estado->isVisible() || !_estado->text().isEmpty() ? _estado->text() : QString();
}

void AutomacoesLumoraPage::_mostrar(const QString& texto, bool erro) {
    _estadoEhErro = erro;
    _pintarEstado();
    // The catalogue's refusals may quote what the person typed: plain text.
    _estado->setText(texto);
    _estado->setVisible(!texto.isEmpty());
}

void AutomacoesLumoraPage::_pintarEstado() {
    const tema::Cores& c = tema::atual().cores();
    _estado->setStyleSheet(u"color: %1;"_s.arg(tema::css(_estadoEhErro ? c.erro : c.naSuperficieVariante)));
}

void AutomacoesLumoraPage::novoHook() {
    if (!abrirEditor) return;
    std::optional<HookLumora> hook = abrirEditor(this);
    if (!hook) return;
    QPointer<AutomacoesLumoraPage> eu(this);
    assincrono::soltar(
        [](QPointer<AutomacoesLumoraPage> eu, CatalogoHooksLumora* hooks, HookLumora h) -> QCoro::Task<> {
            QString texto;
            bool erro = false;
            try {
                const HookLumora salvo = co_await hooks->salvar(std::move(h));
                texto = idioma::t(u"Hook criado (desligado)"_s) + u": "_s + salvo.id;
            } catch (...) {
                texto = traduzirRecusaDoHook(hooks_lumora::mensagemDoErro(std::current_exception()));
                erro = true;
            }
            if (eu) eu->_mostrar(texto, erro);
        }(eu, &_hooks, std::move(*hook)),
        u"[hooks] "_s);
}

void AutomacoesLumoraPage::_montarLista() {
    while (QLayoutItem* item = _lista->takeAt(0)) {
        // Hidden at once, deleted later: the switch being toggled may live in one of them.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (_hooks.itens().isEmpty()) {
        auto* vazio = componentes::rotulo(idioma::t(u"Nenhum hook ainda."_s), "secundario");
        vazio->setObjectName(u"sem-hooks"_s);
        _lista->addWidget(vazio);
        return;
    }
    for (const HookLumora& h : _hooks.itens()) {
        auto* cartao = new QFrame;
        cartao->setObjectName(u"hook-"_s + h.id);
        cartao->setProperty("papel", u"cartao"_s);
        auto* linha = new QHBoxLayout(cartao);
        linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
        linha->setSpacing(tema::espaco::m);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(tema::espaco::xxs);
        // Ids and settings come from the file, which a person may have edited: plain text.
        QLabel* id = componentes::rotuloDeTexto(h.id);
        id->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
        textos->addWidget(id);
        QStringList eventos;
        for (TipoEventoLumora t : h.eventos)
            eventos << eventos_lumora::nomeDe(t);
        QLabel* resumo = componentes::rotulo(nomeDaAcaoDoHook(h.acao) + u" · "_s + eventos.join(u", "_s), "secundario");
        resumo->setWordWrap(true);
        textos->addWidget(resumo);
        linha->addLayout(textos, 1);
        auto* interruptor = new Interruptor;
        interruptor->setObjectName(u"ligado"_s);
        interruptor->setChecked(h.habilitado);
        interruptor->setToolTip(h.habilitado ? idioma::t(u"Ligado"_s) : idioma::t(u"Desligado"_s));
        linha->addWidget(interruptor, 0, Qt::AlignVCenter);
        auto* remover = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Remover"_s));
        remover->setObjectName(u"remover"_s);
        linha->addWidget(remover, 0, Qt::AlignVCenter);
        _lista->addWidget(cartao);

        const QString hookId = h.id;
        QPointer<AutomacoesLumoraPage> eu(this);
        connect(interruptor, &QAbstractButton::toggled, this, [eu, hookId, hooks = &_hooks](bool ligado) {
            assincrono::soltar(
                [](QPointer<AutomacoesLumoraPage> eu, CatalogoHooksLumora* hooks, QString id, bool ligado) -> QCoro::Task<> {
                    try {
                        co_await hooks->definirHabilitado(id, ligado);
                    } catch (...) {
                        const QString texto = traduzirRecusaDoHook(hooks_lumora::mensagemDoErro(std::current_exception()));
                        if (eu) eu->_mostrar(texto, true);
                    }
                }(eu, hooks, hookId, ligado),
                u"[hooks] "_s);
        });
        connect(remover, &QAbstractButton::clicked, this, [eu, hookId, hooks = &_hooks] {
            assincrono::soltar(
                [](QPointer<AutomacoesLumoraPage> eu, CatalogoHooksLumora* hooks, QString id) -> QCoro::Task<> {
                    try {
                        co_await hooks->remover(id);
                    } catch (...) {
                        const QString texto = traduzirRecusaDoHook(hooks_lumora::mensagemDoErro(std::current_exception()));
                        if (eu) eu->_mostrar(texto, true);
                    }
                }(eu, hooks, hookId),
                u"[hooks] "_s);
        });
    }
}
