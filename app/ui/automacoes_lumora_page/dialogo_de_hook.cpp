#include "ui/automacoes_lumora_page/dialogo_de_hook.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString chaveDoCampoDoHook(TipoAcaoHookLumora acao) {
    switch (acao) {
    case TipoAcaoHookLumora::shell:
        return u"comando"_s;
    case TipoAcaoHookLumora::http:
        return u"url"_s;
    default:
        return u"texto"_s;
    }
}

QString estiloDoChipDeEvento() {
    const tema::Cores& c = tema::atual().cores();
    return u"QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px;"
           " padding: 4px 10px; }"
           " QPushButton:hover { background: %3; }"
           " QPushButton:checked { background: %4; color: %5; border-color: %4; }"
           " QPushButton:focus { border-color: %6; }"_s.arg(tema::css(c.naSuperficieVariante),
                                                             tema::css(c.contornoVariante), tema::css(c.hover),
                                                             tema::css(c.containerSecundario),
                                                             tema::css(c.naContainerSecundario), tema::css(c.primaria));
}

} // namespace

QString DialogoDeHook::rotuloDoCampo(TipoAcaoHookLumora acao) {
    switch (acao) {
    case TipoAcaoHookLumora::shell:
        return idioma::t(u"Comando a executar"_s);
    case TipoAcaoHookLumora::http:
        return idioma::t(u"URL https de destino"_s);
    default:
        return idioma::t(u"Texto do aviso"_s);
    }
}

QString DialogoDeHook::rotuloDoEvento(TipoEventoLumora tipo) {
    switch (tipo) {
    case TipoEventoLumora::promptEnviado:
        return idioma::t(u"Pedido enviado"_s);
    case TipoEventoLumora::antesFerramenta:
        return idioma::t(u"Antes de uma ferramenta"_s);
    case TipoEventoLumora::depoisFerramenta:
        return idioma::t(u"Depois de uma ferramenta"_s);
    case TipoEventoLumora::falhaFerramenta:
        return idioma::t(u"Falha de ferramenta"_s);
    case TipoEventoLumora::checkpoint:
        return idioma::t(u"Ponto de restauração"_s);
    case TipoEventoLumora::teste:
        return idioma::t(u"Testes rodados"_s);
    case TipoEventoLumora::compactacao:
        return idioma::t(u"Compactação do contexto"_s);
    case TipoEventoLumora::tarefaConcluida:
        return idioma::t(u"Tarefa concluída"_s);
    case TipoEventoLumora::tarefaFalhou:
        return idioma::t(u"Tarefa falhou"_s);
    case TipoEventoLumora::cancelamento:
        return idioma::t(u"Cancelamento"_s);
    }
    return eventos_lumora::nomeDe(tipo);
}

DialogoDeHook::DialogoDeHook(QWidget* pai) : QDialog(pai) {
    setObjectName(u"dialogo-de-hook"_s);
    setModal(true);
    setWindowTitle(idioma::t(u"Novo hook"_s));
    setMinimumWidth(360);

    auto* externa = new QVBoxLayout(this);
    externa->setContentsMargins(0, 0, 0, 0);
    externa->setSpacing(0);
    // Taller than the window: the fields scroll, the two actions stay in view.
    auto* rolagem = new QScrollArea(this);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* miolo = new QWidget;
    miolo->setObjectName(u"miolo"_s);
    auto* coluna = new QVBoxLayout(miolo);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::p);
    coluna->setSpacing(tema::espaco::p);
    rolagem->setWidget(miolo);
    externa->addWidget(rolagem, 1);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Novo hook"_s), "tituloDeDialogo"));
    coluna->addSpacing(tema::espaco::xs);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Identificador"_s), "legenda"));
    _id = new QLineEdit;
    _id->setObjectName(u"identificador"_s);
    _id->setPlaceholderText(idioma::t(u"aviso-de-falha"_s));
    coluna->addWidget(_id);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Ação"_s), "legenda"));
    _acao = new QComboBox;
    _acao->setObjectName(u"acao"_s);
    _acao->addItem(idioma::t(u"Aviso"_s), int(TipoAcaoHookLumora::notificacao));
    _acao->addItem(idioma::t(u"Comando"_s), int(TipoAcaoHookLumora::shell));
    _acao->addItem(u"HTTP"_s, int(TipoAcaoHookLumora::http));
    coluna->addWidget(_acao);

    _rotuloDoCampo = componentes::rotulo(QString(), "legenda");
    coluna->addWidget(_rotuloDoCampo);
    // One field for every action: its text stays when the action changes.
    _campo = new QLineEdit;
    _campo->setObjectName(u"campo"_s);
    coluna->addWidget(_campo);

    coluna->addSpacing(tema::espaco::xs);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Quando disparar"_s), "legenda"));
    auto* chips = new QWidget;
    chips->setObjectName(u"chips"_s);
    auto* fluxo = new LayoutDeFluxo(tema::espaco::xs + 2, tema::espaco::xs + 2, Qt::AlignLeft, chips);
    fluxo->setContentsMargins(0, 0, 0, 0);
    const QString estilo = estiloDoChipDeEvento();
    for (int i = 0; i <= int(TipoEventoLumora::cancelamento); ++i) {
        const auto tipo = TipoEventoLumora(i);
        // The kind's name in the person's language; its tooltip the name the file and the bus
        // write, for whoever edits the file by hand.
        auto* chip = new QPushButton(rotuloDoEvento(tipo));
        chip->setToolTip(eventos_lumora::nomeDe(tipo));
        chip->setObjectName(u"chip-"_s + eventos_lumora::nomeDe(tipo));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(estilo);
        connect(chip, &QPushButton::toggled, this, [this, tipo](bool marcado) {
            if (marcado && !_escolhidos.contains(tipo)) _escolhidos << tipo;
            if (!marcado) _escolhidos.removeAll(tipo);
            _redesenhar();
        });
        fluxo->addWidget(chip);
        _chips << chip;
    }
    coluna->addWidget(chips);
    coluna->addStretch();

    auto* botoes = new QHBoxLayout;
    botoes->setContentsMargins(tema::espaco::gg, tema::espaco::p, tema::espaco::gg, tema::espaco::g);
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    _cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    _cancelar->setObjectName(u"cancelar"_s);
    _botaoCriar = componentes::botao(idioma::t(u"Criar"_s), "preenchido");
    _botaoCriar->setObjectName(u"criar"_s);
    botoes->addWidget(_cancelar);
    botoes->addWidget(_botaoCriar);
    externa->addLayout(botoes);

    connect(_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(_botaoCriar, &QPushButton::clicked, this, &DialogoDeHook::_criar);
    connect(_id, &QLineEdit::textChanged, this, &DialogoDeHook::_redesenhar);
    connect(_acao, &QComboBox::currentIndexChanged, this, &DialogoDeHook::_redesenhar);
    _redesenhar();
    // About 420 wide and as tall as its fields, within the screen; taller ones scroll.
    // The chips wrap: the fields' height is the one they take at that width.
    const int largura = 420;
    const int campos = coluna->hasHeightForWidth() ? coluna->totalHeightForWidth(largura) : coluna->totalSizeHint().height();
    const int alto = campos + botoes->totalSizeHint().height();
    resize(largura, std::min(alto, 640));
}

void DialogoDeHook::_redesenhar() {
    const auto acao = TipoAcaoHookLumora(_acao->currentData().toInt());
    _rotuloDoCampo->setText(rotuloDoCampo(acao));
    _campo->setPlaceholderText(acao == TipoAcaoHookLumora::http ? u"https://"_s : QString());
    _botaoCriar->setEnabled(!_escolhidos.isEmpty() && !_id->text().trimmed().isEmpty());
}

void DialogoDeHook::_criar() {
    if (_escolhidos.isEmpty() || _id->text().trimmed().isEmpty()) return;
    HookLumora h;
    h.id = _id->text().trimmed();
    h.eventos = _escolhidos;
    h.acao = TipoAcaoHookLumora(_acao->currentData().toInt());
    h.configuracao.insert(chaveDoCampoDoHook(h.acao), _campo->text().trimmed());
    // Created switched off: it runs only once the person switches it on.
    h.habilitado = false;
    _hook = std::move(h);
    accept();
}

std::optional<HookLumora> DialogoDeHook::pedir(QWidget* pai) {
    DialogoDeHook dialogo(pai);
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    return dialogo.hook();
}
