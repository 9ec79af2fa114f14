/*
 * Connects two small settings panels to ConexaoAutomatica, which holds the real state. A click
 * starts an asynchronous change there, the mudou signal reports back, and _redesenhar then reads
 * the state again and adjusts the widgets. The free functions turn a project into a destination, a
 * state into its label and a click into a switch change. The ConexaoAutomatica passed to a panel
 * is kept by reference and must outlive it.
 */
#include "ui/base/conexao_automatica_ui.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace conexao_automatica_ui {

std::optional<DestinoAutomatico> destinoAutomaticoDe(const std::optional<Projeto>& projeto) {
    if (!projeto || !projeto->remoto() || projeto::hospedadoNaNuvem(*projeto)) return std::nullopt;
    // Trimming serves the test only: a host of spaces gives no destination, while one with a stray
    // space at the end is passed on with that space.
    if (projeto->host.trimmed().isEmpty() || projeto->usuario.trimmed().isEmpty()) return std::nullopt;
    return DestinoAutomatico{projeto->host, projeto->usuario, projeto->porta};
}

QString rotuloDoEstado(EstadoAutoConexao estado) {
    switch (estado) {
    case EstadoAutoConexao::desligada:
        // Falls through to the empty string after the switch, which InterruptorConexaoAutomatica
        // replaces with a hint about the stored credential.
        break;
    case EstadoAutoConexao::conectando:
        return idioma::t(QStringLiteral("Conectando automaticamente…"));
    case EstadoAutoConexao::conectada:
        return idioma::t(QStringLiteral("Conectado automaticamente"));
    case EstadoAutoConexao::aguardando:
        return idioma::t(QStringLiteral("Sem conexão; tentando de novo em breve"));
    case EstadoAutoConexao::precisaEntrar:
        return idioma::t(QStringLiteral("Corrigir credencial"));
    case EstadoAutoConexao::parada:
        return idioma::t(QStringLiteral("Conexão automática pausada"));
    }
    return QString();
}

// The destination is taken by value so that it lives in the coroutine across suspensions, even if
// the widget that started it is gone.
QCoro::Task<> alternarConexaoAutomatica(DestinoAutomatico destino, ConexaoAutomatica& c) {
    // Decided before the first co_await: once definir has run, the same question would give the
    // opposite answer.
    const bool ligar = !c.ligadaPara(ConexaoAutomatica::chaveDe(destino));
    co_await c.definir(destino, ligar);
    if (ligar && c.global()) co_await c.tentarAgora(destino);
}

} // namespace conexao_automatica_ui

namespace {

// Kept untranslated because it is initialised at program start; idioma::t runs when a box is
// created and uses the language of that moment.
const QString titulo = TEXTO_TRADUZIVEL(QStringLiteral("Conectar automaticamente ao abrir o Lumora"));

QCheckBox* novaChave(QWidget* pai, const char* chave) {
    auto* c = new QCheckBox(idioma::t(titulo), pai);
    // Both panels show the same label, so the object name is what tells their boxes apart.
    c->setObjectName(QLatin1String(chave));
    return c;
}

} // namespace

InterruptorConexaoAutomatica::InterruptorConexaoAutomatica(DestinoAutomatico destino, QWidget* pai,
                                                           ConexaoAutomatica& conexoes)
    : QWidget(pai), _conexoes(conexoes), _destino(std::move(destino)) {
    setMaximumWidth(420);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::xs);
    _chave = novaChave(this, "auto-conexao-interruptor");
    _subtitulo = componentes::rotulo(QString(), "subtituloDeLista", this);
    _subtitulo->setWordWrap(true);
    _tentar = componentes::botao(idioma::t(QStringLiteral("Tentar agora")), nullptr, this);
    _tentar->setObjectName(QStringLiteral("auto-conexao-tentar"));
    _tentar->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
    coluna->addWidget(_chave);
    coluna->addWidget(_subtitulo);
    coluna->addWidget(_tentar, 0, Qt::AlignLeft);

    // clicked comes from a user's action, not from setChecked, so a redraw can't start a new
    // change. The box's own value is ignored: the task inverts the state stored in
    // ConexaoAutomatica.
    connect(_chave, &QCheckBox::clicked, this, [this] {
        assincrono::soltar(conexao_automatica_ui::alternarConexaoAutomatica(_destino, _conexoes),
                           QStringLiteral("[conexao-automatica] não troquei o interruptor: "));
    });
    connect(_tentar, &QPushButton::clicked, this, [this] {
        assincrono::soltar(_conexoes.tentarAgora(_destino),
                           QStringLiteral("[conexao-automatica] não tentei de novo: "));
    });
    connect(&_conexoes, &ConexaoAutomatica::mudou, this, [this] { _redesenhar(); });
    // The first drawing, since mudou reports only later changes; before it the subtitle is empty
    // and the retry button not yet hidden.
    _redesenhar();
}

void InterruptorConexaoAutomatica::_redesenhar() {
    ConexaoAutomatica& c = _conexoes;
    const QString k = ConexaoAutomatica::chaveDe(_destino);
    const bool ligada = c.ligadaPara(k);
    const bool global = c.global();
    const EstadoAutoConexao estado = c.estadoDe(k);
    {
        // setChecked would emit toggled; blocking keeps the redraw silent. The inner braces end
        // the block before the other widgets are updated.
        const QSignalBlocker sem(_chave);
        _chave->setChecked(ligada);
    }
    // A destination switched on while the global switch is off shows the notice about Ajustes,
    // whatever its state. In the other cases the state's label is used, and an empty one, as for
    // desligada, becomes the hint below.
    QString texto = global || !ligada
                        ? conexao_automatica_ui::rotuloDoEstado(estado)
                        : idioma::t(QStringLiteral("Desligado em Ajustes para todas as conexões"));
    if (texto.isEmpty())
        texto = idioma::t(QStringLiteral("Usa só a chave ou senha já guardada neste aparelho"));
    _subtitulo->setText(texto);
    // The empty sheet removes the error colour left by an earlier redraw, giving the label back
    // its usual look.
    _subtitulo->setStyleSheet(estado == EstadoAutoConexao::precisaEntrar
                                  ? QStringLiteral("color: %1;").arg(tema::css(tema::atual().cores().erro))
                                  : QString());
    // Retrying is offered only with both switches on and no attempt running or connection made:
    // the button stays hidden for desligada, conectando and conectada.
    _tentar->setVisible(ligada && global &&
                        (estado == EstadoAutoConexao::aguardando ||
                         estado == EstadoAutoConexao::precisaEntrar || estado == EstadoAutoConexao::parada));
}

ChaveGlobalConexaoAutomatica::ChaveGlobalConexaoAutomatica(QWidget* pai, ConexaoAutomatica& conexoes)
    : QWidget(pai), _conexoes(conexoes) {
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::xs);
    _chave = novaChave(this, "auto-conexao-global");
    auto* subtitulo = componentes::rotulo(
        idioma::t(
            QStringLiteral("Para as conexões SSH marcadas, inclusive quando o Lumora inicia com o sistema. "
                           "Escolha cada uma no menu da pasta ou em Conexões.")),
        "subtituloDeLista", this);
    subtitulo->setWordWrap(true);
    coluna->addWidget(_chave);
    coluna->addWidget(subtitulo);
    // Here the box's new value is passed on directly, unlike the switch per destination, which
    // inverts the stored one.
    connect(_chave, &QCheckBox::clicked, this, [this](bool ligado) {
        assincrono::soltar(_conexoes.definirGlobal(ligado),
                           QStringLiteral("[conexao-automatica] não troquei a chave geral: "));
    });
    connect(&_conexoes, &ConexaoAutomatica::mudou, this, [this] { _redesenhar(); });
    _redesenhar();
}

void ChaveGlobalConexaoAutomatica::_redesenhar() {
    // Lasts to the end of the method, so the box takes the stored value without emitting toggled.
    const QSignalBlocker sem(_chave);
    _chave->setChecked(_conexoes.global());
}
