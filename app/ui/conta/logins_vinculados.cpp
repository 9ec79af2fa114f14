/*
 * Builds the card that lists the account's sign-in methods and turns clicks on its buttons into
 * link and unlink requests. vinculosDe turns the server's JSON into a map, definir stores that map
 * with the busy provider, and _redesenhar throws the rows away and builds them again from those
 * two fields, so a row keeps no state of its own. The card changes no link itself: after a signal
 * it shows the old state until definir is called again. An unlink first passes through confirmar,
 * which by default opens the modal dialog built here.
 */
#include "ui/conta/logins_vinculados.h"

#include "ui/conta/login_social_ui.h"

#include "core/conta/provedores_sociais.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A provider absent from the map gets a default VinculoSocial from value(), so it reads as not
// linked. The e-mail of an entry that is not connected is ignored, and a link without an e-mail
// falls back to "Vinculado".
QString subtituloDe(const std::optional<VinculosSociais>& vinculos, const QString& provedor) {
    if (!vinculos) return QStringLiteral("…");
    const VinculoSocial v = vinculos->value(provedor);
    if (!v.conectado) return idioma::t(QStringLiteral("Não vinculado"));
    if (!v.email.isEmpty()) return v.email;
    return idioma::t(QStringLiteral("Vinculado"));
}

} // namespace

namespace login_social_ui {

// Input that is not an object gives an empty map, which definir takes as "loaded, nothing linked"
// and not as still loading.
VinculosSociais vinculosDe(const Json& mapa) {
    VinculosSociais r;
    if (!mapa.is_object()) return r;
    for (auto it = mapa.begin(); it != mapa.end(); ++it) {
        VinculoSocial v;
        if (it->is_object()) {
            const Json* c = json::campo(*it, "conectado");
            // Only a JSON true counts. The type test must come first because get<bool>() throws on
            // another type; the text "true" or the number 1 leaves the provider unlinked.
            v.conectado = c && c->is_boolean() && c->get<bool>();
            if (const Json* e = json::campo(*it, "email")) v.email = json::formaDeTexto(*e);
        }
        // Entries that are not objects are inserted too, with the defaults: {"google": null} gives
        // google, not connected, with an empty e-mail.
        r.insert(QString::fromStdString(it.key()), v);
    }
    return r;
}

// exec() runs a nested event loop, so the caller is held until there is an answer while other
// events go on. Esc or closing the window rejects the dialog just as "Cancelar" does, and gives
// false.
bool confirmarDesvinculo(QWidget* pai, const QString& provedor) {
    const QString nome = provedores_sociais::nome(provedor);
    QDialog dialogo(pai);
    dialogo.setWindowTitle(idioma::t(QStringLiteral("Desvincular")) + u' ' + nome + u'?');
    auto* coluna = new QVBoxLayout(&dialogo);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    coluna->addWidget(componentes::rotulo(dialogo.windowTitle(), "tituloDeDialogo"));
    const QString texto =
        provedor == u"apple" ? idioma::t(QStringLiteral(
                                   "Você deixa de entrar com a Apple nesta conta e o acesso do Lumora ao seu "
                                   "Apple ID é revogado."))
                             : idioma::t(QStringLiteral("Você deixa de entrar com")) + u' ' + nome + u' ' +
                                   idioma::t(QStringLiteral("nesta conta. Dá para vincular de novo depois."));
    auto* rotulo = componentes::rotulo(texto, "secundario");
    rotulo->setObjectName(QStringLiteral("texto"));
    coluna->addWidget(rotulo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    auto* cancelar = componentes::botao(idioma::t(QStringLiteral("Cancelar")));
    cancelar->setObjectName(QStringLiteral("cancelar"));
    auto* desvincular = componentes::botao(idioma::t(QStringLiteral("Desvincular")), "preenchido");
    desvincular->setObjectName(QStringLiteral("desvincular"));
    botoes->addWidget(cancelar);
    botoes->addWidget(desvincular);
    coluna->addLayout(botoes);
    QObject::connect(cancelar, &QPushButton::clicked, &dialogo, &QDialog::reject);
    QObject::connect(desvincular, &QPushButton::clicked, &dialogo, &QDialog::accept);
    return dialogo.exec() == QDialog::Accepted;
}

} // namespace login_social_ui

LoginsVinculados::LoginsVinculados(QWidget* pai, tema::Avisos& avisos) : QFrame(pai) {
    setProperty("papel", QStringLiteral("cartao"));
    _linhas = new QVBoxLayout(this);
    _linhas->setContentsMargins(tema::espaco::g, tema::espaco::p, tema::espaco::g, tema::espaco::p);
    _linhas->setSpacing(0);
    // Redrawing from the stored fields keeps the links and the busy provider across a theme
    // change.
    connect(&avisos, &tema::Avisos::mudou, this, [this] { _redesenhar(); });
    _redesenhar();
}

// Both values are replaced on each call: leaving out `ocupado` clears the busy provider, so a
// caller that refreshes the links during an operation must pass it again.
void LoginsVinculados::definir(std::optional<VinculosSociais> vinculos, const QString& ocupado) {
    _vinculos = std::move(vinculos);
    _ocupado = ocupado;
    _redesenhar();
}

QStringList LoginsVinculados::provedores() const {
    QStringList r;
    // Linking Apple is not offered here; an Apple link made elsewhere is listed so it can go.
    if (_vinculos && _vinculos->value(QStringLiteral("apple")).conectado) r << QStringLiteral("apple");
    r << QStringLiteral("google") << QStringLiteral("facebook");
    return r;
}

void LoginsVinculados::_redesenhar() {
    // takeAt hands over the layout item but does not delete its widget, so the two are disposed of
    // separately; it returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = _linhas->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out at once; deleted once the loop is back (its button may be what called).
            componentes::tirarDaTela(w);
        }
        delete item;
    }
    // One operation at a time: the busy provider's row shows a bar, and the buttons of the other
    // rows are disabled.
    const bool algumOcupado = !_ocupado.isEmpty();
    bool primeira = true;
    for (const QString& provedor : provedores()) {
        if (!primeira) _linhas->addWidget(componentes::divisor(this));
        primeira = false;
        auto* linha = new QWidget(this);
        linha->setObjectName(QStringLiteral("login-vinculado-") + provedor);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, tema::espaco::p, 0, tema::espaco::p);
        h->setSpacing(tema::espaco::m);
        auto* marca = new QLabel(linha);
        marca->setObjectName(QStringLiteral("marca"));
        marca->setFixedSize(24, 24);
        marca->setAlignment(Qt::AlignCenter);
        marca->setPixmap(login_social_ui::iconeProvedor(provedor));
        h->addWidget(marca);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(tema::espaco::xxs);
        auto* titulo = componentes::rotulo(idioma::t(QStringLiteral("Entrar com")) + u' ' +
                                               provedores_sociais::nome(provedor),
                                           "tituloDeLista", linha);
        titulo->setObjectName(QStringLiteral("titulo"));
        auto* subtitulo = componentes::rotulo(subtituloDe(_vinculos, provedor), "subtituloDeLista", linha);
        subtitulo->setObjectName(QStringLiteral("subtitulo"));
        textos->addWidget(titulo);
        textos->addWidget(subtitulo);
        h->addLayout(textos, 1);
        // Without links each row gets the bar. This test also protects the else branch, which
        // dereferences _vinculos.
        if (!_vinculos || _ocupado == provedor) {
            auto* progresso = new QProgressBar(linha);
            progresso->setObjectName(QStringLiteral("progresso"));
            // A range of 0 to 0 makes Qt show a moving bar with no known end.
            progresso->setRange(0, 0);
            progresso->setTextVisible(false);
            progresso->setFixedSize(48, 4);
            h->addWidget(progresso, 0, Qt::AlignVCenter);
        } else {
            const bool vinculado = _vinculos->value(provedor).conectado;
            auto* acao = componentes::botao(
                idioma::t(vinculado ? QStringLiteral("Desvincular") : QStringLiteral("Vincular")), nullptr,
                linha);
            acao->setObjectName(QStringLiteral("acao"));
            acao->setEnabled(!algumOcupado && (vinculado || provedor != u"apple"));
            // The provider and its state are captured by value, so a click acts on what the row
            // showed when it was drawn.
            connect(acao, &QPushButton::clicked, this, [this, provedor, vinculado] {
                if (!vinculado) {
                    Q_EMIT vincularPedido(provedor);
                    return;
                }
                // An empty confirmar means no unlink, not an unlink without asking.
                if (confirmar && confirmar(this, provedor)) Q_EMIT desvincularPedido(provedor);
            });
            h->addWidget(acao, 0, Qt::AlignVCenter);
        }
        _linhas->addWidget(linha);
    }
}
