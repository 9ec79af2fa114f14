/*
 * Draws the template sheet from its state and sends the chosen template in a coroutine. Choosing,
 * going back, loading and sending change the state first and then call _montar, which empties the
 * column and builds one view: spinner, notice, list, or preview with fields. _carregar fills
 * _modelos or _aviso, escolher turns a list row into fields, and enviar reads those fields back.
 * Both coroutines can outlive the sheet, so after an await they read the shared _vivo flag before
 * they touch a member.
 */
#include "ui/mensagens/folha_de_modelos.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/modelo_mensagens.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aviso_mensagens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FolhaDeModelos::FolhaDeModelos(ControleConversaMensagens* controle, std::function<void(bool)> fechar,
                               QWidget* pai)
    : QWidget(pai), _controle(controle), _fechar(std::move(fechar)) {
    setObjectName(u"mensagens-folha-modelos"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(16, 4, 16, 16);
    _coluna->setSpacing(8);
    _montar();
    assincrono::soltar(_carregar(), u"[mensagens] modelos: "_s);
}

// The coroutines hold their own reference to this flag, so it stays readable after the sheet is
// gone and tells them to stop.
FolhaDeModelos::~FolhaDeModelos() {
    *_vivo = false;
}

// False once the sheet is being destroyed, the controller is gone (the QPointer turns null) or
// atual() is false. It reads members, so a resumed coroutine must test its own copy of the flag
// before calling it.
bool FolhaDeModelos::_vale() const {
    return *_vivo && _controle && _controle->atual();
}

QCoro::Task<> FolhaDeModelos::_carregar() {
    if (!_controle) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    try {
        CatalogoModelosDaConversa catalogo = co_await _controle->carregarModelos();
        if (!*vivo || !_vale()) co_return;
        _modelos = catalogo.modelos;
        // A blank notice becomes nullopt, so an empty catalogue falls back to the default text in
        // _montar.
        _aviso = catalogo.aviso.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(catalogo.aviso);
    } catch (...) {
        if (!*vivo || !_vale()) co_return;
        _aviso = mensagens_api::textoDoErroDeMensagens(std::current_exception());
    }
    _montar();
}

// Uses the fields' values trimmed as enviar trims them, so the preview is filled with the values
// that would be sent. With no template chosen it returns an empty string.
QString FolhaDeModelos::previa() const {
    if (!_escolhido) return {};
    QStringList valores;
    for (QLineEdit* c : _campos)
        valores << c->text().trimmed();
    // One pass over the body: a value that itself holds a later placeholder stays as typed.
    return modelo_mensagens::previaDoModelo(_escolhido->texto, valores);
}

// Replaces the fields of the previous choice with one per variable, then redraws. With variaveis
// at 0 no field is made and the template goes out with an empty value list. _escolhido has to be
// set before _montar, which picks its view by it.
void FolhaDeModelos::escolher(const ModeloDaConversa& modelo) {
    for (QLineEdit* c : std::as_const(_campos))
        componentes::tirarDaTela(c);
    _campos.clear();
    for (int i = 0; i < modelo.variaveis; ++i) {
        auto* campo = new QLineEdit(this);
        // The name counts from 0 and the placeholder from 1: i = 0 gives mensagens-modelo-var-0
        // and {{1}}.
        campo->setObjectName(u"mensagens-modelo-var-"_s + QString::number(i));
        campo->setPlaceholderText(u"{{"_s + QString::number(i + 1) + u"}}"_s);
        // Typing updates only the label; a full redraw would take the field out of the layout and
        // hide it in the middle of typing.
        connect(campo, &QLineEdit::textChanged, this, [this] {
            if (_previa) _previa->setText(previa());
        });
        _campos << campo;
    }
    _escolhido = modelo;
    _montar();
}

// The catalogue is kept, so the list comes back without a new load. The fields stay hidden in
// _campos until escolher replaces them.
void FolhaDeModelos::voltar() {
    _escolhido.reset();
    _montar();
}

QCoro::Task<> FolhaDeModelos::enviar() {
    if (!_vale() || !_escolhido || _enviando) co_return;
    QStringList valores;
    for (QLineEdit* c : std::as_const(_campos)) {
        // Checked before _enviando is set, so an incomplete form returns with nothing to undo. A
        // value of spaces counts as empty.
        if (c->text().trimmed().isEmpty()) {
            visual_mensagens::avisarMensagens(this, idioma::t(u"Preencha todos os campos do modelo."_s));
            co_return;
        }
        valores << c->text().trimmed();
    }
    const std::shared_ptr<bool> vivo = _vivo;
    _enviando = true;
    _montar();
    const QString capacidade = _escolhido->capacidade;
    try {
        const EnvioDaConversa envio = co_await _controle->enviarModelo(capacidade, valores);
        if (!*vivo || !_vale()) co_return;
        _enviando = false;
        if (_fechar) _fechar(envio.falhaPersistenciaLocal);
        co_return;
    } catch (const IntencaoConversaConsumida& e) {
        if (!*vivo || !_vale()) co_return;
        const QString texto = e.mensagem();
        if (_fechar) _fechar(false);
        visual_mensagens::avisarMensagens(this, texto);
        co_return;
    } catch (const IntencaoConversaIncerta& e) {
        if (!*vivo || !_vale()) co_return;
        const QString texto = e.mensagem();
        if (_fechar) _fechar(false);
        visual_mensagens::avisarMensagens(this, texto);
        co_return;
    } catch (...) {
        if (!*vivo || !_vale()) co_return;
        const QString texto = mensagens_api::textoDoErroDeMensagens(std::current_exception());
        // The old catalogue's capabilities are spent or expired: a fresh list, chosen anew.
        _enviando = false;
        _escolhido.reset();
        // With _modelos and _aviso both unset, _montar shows the spinner until the reload below
        // ends.
        _modelos.reset();
        _aviso.reset();
        _montar();
        visual_mensagens::avisarMensagens(this, texto);
    }
    // The reload stands outside the handler because C++ does not allow co_await inside a catch
    // block. The paths that close the sheet have already returned.
    if (*vivo) co_await _carregar();
}

// Empties the column, then picks the view: neither templates nor notice gives the spinner, no
// choice gives the notice or the list, and a choice gives preview, fields and buttons. Of the
// widgets drawn before, only the fields in _campos may still be used afterwards.
void FolhaDeModelos::_montar() {
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The variable fields live as long as the chosen template, not as one drawing.
            if (auto* campo = qobject_cast<QLineEdit*>(w); campo && _campos.contains(campo))
                campo->hide();
            else
                componentes::tirarDaTela(w);
        }
        // The button row is a nested layout, so its widgets are taken out one level down. The
        // layout is itself the item, and the delete below frees it.
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* i2 = l->takeAt(0)) {
                if (QWidget* w2 = i2->widget()) componentes::tirarDaTela(w2);
                delete i2;
            }
        }
        delete item;
    }
    // The old label has left the screen; null keeps the fields' textChanged handler off it until a
    // new preview exists.
    _previa = nullptr;
    const tema::Cores& cores = tema::atual().cores();
    auto* titulo = componentes::textoSimples(
        _escolhido ? _escolhido->nome : idioma::t(u"Modelos aprovados"_s), 17, cores.naSuperficie, true);
    titulo->setObjectName(u"mensagens-modelo-titulo"_s);
    _coluna->addWidget(titulo);
    if (!_modelos && !_aviso) {
        _coluna->addWidget(componentes::girador(32, 3), 1, Qt::AlignCenter);
        return;
    }
    if (!_escolhido) {
        if (!_modelos || _modelos->isEmpty()) {
            auto* t = componentes::rotuloDeTexto(
                _aviso.value_or(idioma::t(u"Nenhum modelo aprovado nesta conta. Crie e aprove modelos no "
                                          "Gerenciador do WhatsApp da Meta."_s)));
            t->setObjectName(u"mensagens-modelos-aviso"_s);
            t->setWordWrap(true);
            _coluna->addWidget(t);
            _coluna->addStretch(1);
            return;
        }
        auto* rolagem = new QScrollArea;
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(true);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rolagem->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget{background:transparent;}"_s);
        auto* lista = new QWidget;
        auto* c = new QVBoxLayout(lista);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(2);
        for (const ModeloDaConversa& m : std::as_const(*_modelos)) {
            auto* linha = new QPushButton(lista);
            linha->setObjectName(u"mensagens-modelo-"_s + m.nome);
            linha->setEnabled(m.suportado);
            linha->setCursor(Qt::PointingHandCursor);
            linha->setFlat(true);
            linha->setStyleSheet(u"QPushButton{text-align:left;border:none;border-radius:8px;padding:6px;}"
                                 "QPushButton:hover{background:%1;}"_s.arg(tema::css(cores.hover)));
            auto* h = new QHBoxLayout(linha);
            h->setContentsMargins(8, 6, 8, 6);
            auto* textos = new QVBoxLayout;
            textos->setSpacing(2);
            auto* nome =
                componentes::textoSimples(m.nome, tema::Papel::tituloDeLista,
                                          m.suportado ? cores.naSuperficie : cores.naSuperficieVariante);
            textos->addWidget(nome);
            const QString corpo =
                m.suportado
                    ? m.texto
                    : idioma::t(u"Este modelo tem imagem ou link variável; envie pelo app do WhatsApp."_s);
            auto* sub = componentes::textoSimples(QString(), 12.5, cores.naSuperficieVariante);
            sub->setObjectName(u"mensagens-modelo-corpo"_s);
            sub->setWordWrap(true);
            // At most three lines.
            const QFontMetrics fm(sub->font());
            QString cortado = corpo;
            // Wrapped at 440 pixels, a body higher than three lines is cut to 3 * 420 = 1260
            // pixels of text. With a line spacing of 16 the limit is 48, so a fourth line triggers
            // the cut.
            if (fm.boundingRect(QRect(0, 0, 440, 10'000), Qt::TextWordWrap, corpo).height() >
                3 * fm.lineSpacing())
                cortado = fm.elidedText(corpo, Qt::ElideRight, 3 * 420);
            sub->setText(cortado);
            sub->setToolTip(componentes::dicaLiteral(corpo));
            textos->addWidget(sub);
            h->addLayout(textos, 1);
            h->addWidget(componentes::textoSimples(m.idioma, 12, cores.naSuperficieVariante), 0,
                         Qt::AlignTop);
            // A button does not measure its own layout: the two lines and the margins set its height.
            linha->setMinimumHeight(h->hasHeightForWidth() ? h->heightForWidth(540) : h->sizeHint().height());
            // m refers into _modelos, which a failed send empties, so the handler carries its own
            // copy.
            const ModeloDaConversa copia = m;
            connect(linha, &QPushButton::clicked, this, [this, copia] { escolher(copia); });
            c->addWidget(linha);
        }
        c->addStretch(1);
        rolagem->setWidget(lista);
        _coluna->addWidget(rolagem, 1);
        return;
    }
    _previa = componentes::rotuloDeTexto(previa());
    _previa->setObjectName(u"mensagens-modelo-previa"_s);
    _previa->setWordWrap(true);
    _previa->setContentsMargins(12, 10, 12, 10);
    _previa->setStyleSheet(u"QLabel{background:%1;border-radius:10px;}"_s.arg(
        tema::css(componentes::comAlfa(cores.primaria, 0.14))));
    _coluna->addWidget(_previa);
    // The same field widgets are put back, so typed text survives a redraw, such as the one enviar
    // makes to disable its button.
    for (int i = 0; i < _campos.size(); ++i) {
        auto* rotulo = componentes::textoSimples(u"{{"_s + QString::number(i + 1) + u"}}"_s, 12,
                                                 cores.naSuperficieVariante);
        _coluna->addWidget(rotulo);
        _coluna->addWidget(_campos[i]);
        _campos[i]->show();
    }
    _coluna->addStretch(1);
    auto* botoes = new QHBoxLayout;
    QPushButton* voltarB = componentes::botao(idioma::t(u"Voltar"_s));
    voltarB->setObjectName(u"mensagens-modelo-voltar"_s);
    connect(voltarB, &QPushButton::clicked, this, &FolhaDeModelos::voltar);
    botoes->addWidget(voltarB);
    botoes->addStretch(1);
    QPushButton* enviarB = componentes::botao(idioma::t(u"Enviar"_s), "preenchido");
    enviarB->setObjectName(u"mensagens-modelo-enviar"_s);
    enviarB->setEnabled(!_enviando);
    connect(enviarB, &QPushButton::clicked, this,
            [this] { assincrono::soltar(enviar(), u"[mensagens] enviar modelo: "_s); });
    botoes->addWidget(enviarB);
    _coluna->addLayout(botoes);
}
