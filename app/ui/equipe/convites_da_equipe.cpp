// The two ways the members tab invites: by e-mail (the server mails one address) and by a
// link with a validity, a limit of uses and a role, copied to the clipboard.

#include "core/texto/idioma.h"
#include "equipe/gestao_equipe.h"
#include "sync/zu_sync.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/equipe/aba_membros_da_equipe.h"
#include "ui/equipe/equipe_page.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Installs a column on `caixa` with the icon and title row already in it, and returns it so the
// caller can add the rest from top to bottom. The column belongs to `caixa`, which grupoDeEscolhas
// relies on when it asks the column for its parent widget.
QVBoxLayout* colunaDoDialogo(QWidget* caixa, const QString& icone, const QString& titulo) {
    auto* coluna = new QVBoxLayout(caixa);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(tema::espaco::p);
    topo->addWidget(componentes::iconeFixo(icone, tema::atual().cores().primaria, 22));
    topo->addWidget(componentes::rotulo(titulo, "tituloDeDialogo"), 1);
    coluna->addLayout(topo);
    return coluna;
}

// One group of choice chips: the title over its chips; the chip of `atual` checked.
template <typename T>
void grupoDeEscolhas(QVBoxLayout* coluna, const QString& titulo, const QString& prefixo,
                     QList<QPair<T, QString>> opcoes, std::shared_ptr<T> atual,
                     std::function<QString(T)> chave) {
    coluna->addWidget(componentes::rotulo(titulo, "legenda"));
    auto* linha = new QHBoxLayout;
    linha->setSpacing(tema::espaco::xs);
    // The group shows nothing and only keeps the choice single. Its parent is the widget the
    // column is installed on, so it goes away with the dialog; a column not yet installed on a
    // widget would leave the group without an owner.
    auto* grupo = new QButtonGroup(coluna->parentWidget());
    grupo->setExclusive(true);
    for (const auto& [valor, rotulo] : opcoes) {
        auto* b = componentes::botao(rotulo, "contorno");
        b->setObjectName(prefixo + chave(valor));
        b->setCheckable(true);
        // `atual` brings the starting choice, so its value has to be among `opcoes`: with 72 the
        // "3 dias" chip starts checked, while a value that is not listed would leave the group
        // with no chip checked.
        b->setChecked(valor == *atual);
        grupo->addButton(b);
        // `valor` refers to an entry of the local option list, which is gone when this function
        // returns, so the handler keeps its own copy.
        const T v = valor;
        // Picking another chip gives two toggles, one off and one on, and only the one turning on
        // writes. Going from 72 to 24, the chip of 24 stores 24 and the chip of 72 stores nothing,
        // whichever signal comes first.
        QObject::connect(b, &QPushButton::toggled, b, [atual, v](bool sim) {
            if (sim) *atual = v;
        });
        linha->addWidget(b);
    }
    linha->addStretch();
    coluna->addLayout(linha);
}

// Closes the column with its two buttons. Cancelar closes the panel without a value and the main
// button closes it with true, which is how the coroutine that opened it tells them apart; the
// choices themselves travel through the shared values.
QHBoxLayout* botoesDoDialogo(QVBoxLayout* coluna, largura::Painel& painel, const QString& rotuloOk,
                             const QString& chaveOk) {
    auto* linha = new QHBoxLayout;
    linha->addStretch();
    // The handlers run long after this call, so they hold the panel weakly and do nothing once it
    // is gone.
    QPointer<largura::Painel> p(&painel);
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar"_s);
    QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
        if (p) p->fechar();
    });
    auto* ok = componentes::botao(rotuloOk, "preenchido");
    ok->setObjectName(chaveOk);
    QObject::connect(ok, &QPushButton::clicked, ok, [p] {
        if (p) p->fechar(QVariant(true));
    });
    linha->addWidget(cancelar);
    linha->addWidget(ok);
    coluna->addSpacing(tema::espaco::xs);
    coluna->addLayout(linha);
    return linha;
}

} // namespace

// Nothing is sent when the panel closes without true, when the tab went away while it was open, or
// when the trimmed address is empty. No other check of the address is made on this side.
QCoro::Task<> AbaMembrosDaEquipe::_convidarEmail() {
    QPointer<AbaMembrosDaEquipe> eu(this);
    // Read once, before the wait, so that the role chips shown and the role sent follow the same
    // answer.
    const bool dono = _detalhe->dono();
    // Shared with the handlers of the dialog, because the address and the role are read after the
    // panel has closed.
    auto email = std::make_shared<QString>();
    auto papel = std::make_shared<QString>(u"membro"_s);
    std::function<QWidget*(largura::Painel&)> construir = [dono, email, papel](largura::Painel& painel) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"equipe-convite-email"_s);
        QVBoxLayout* coluna = colunaDoDialogo(caixa, u"email"_s, idioma::t(u"Convidar por e-mail"_s));
        QLabel* nota = componentes::rotulo(
            idioma::t(
                u"A pessoa recebe um e-mail e entra com a conta desse e-mail. O convite vale 14 dias."_s),
            "legenda");
        nota->setWordWrap(true);
        coluna->addWidget(nota);
        coluna->addWidget(componentes::rotulo(idioma::t(u"E-mail"_s), "legenda"));
        auto* campo = new QLineEdit;
        campo->setObjectName(u"equipe-campo-email"_s);
        campo->setPlaceholderText(u"nome@empresa.com"_s);
        campo->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        QObject::connect(campo, &QLineEdit::textChanged, campo, [email](const QString& t) { *email = t; });
        QPointer<largura::Painel> p(&painel);
        // Enter counts as the main button. On an empty field it closes the panel as well, and the
        // check after the wait then drops the invitation.
        QObject::connect(campo, &QLineEdit::returnPressed, campo, [p] {
            if (p) p->fechar(QVariant(true));
        });
        coluna->addWidget(campo);
        if (dono)
            grupoDeEscolhas<QString>(
                coluna, idioma::t(u"Entram como"_s), u"equipe-email-papel-"_s,
                {{u"membro"_s, idioma::t(u"Membro"_s)}, {u"admin"_s, idioma::t(u"Admin"_s)}}, papel,
                [](QString v) { return v; });
        botoesDoDialogo(coluna, painel, idioma::t(u"Convidar"_s), u"equipe-enviar-convite"_s);
        // The field is not inside the panel yet while the builder runs, so the focus waits for the
        // next turn of the event loop. With the field as context, the call is dropped if the field
        // dies first.
        QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 440;
    auto abrindo = largura::abrirPainel(this, std::move(construir), opcoes);
    const std::optional<QVariant> sim = co_await std::move(abrindo);
    if (!sim || !sim->toBool() || !eu) co_return;
    const QString endereco = email->trimmed();
    if (endereco.isEmpty()) co_return;
    auto fazendo = _fazerERecarregar(
        "POST", _base() + u"/convites"_s,
        Json{{"email", json::js(endereco)}, {"papel", json::js(dono ? *papel : u"membro"_s)}},
        idioma::t(u"Convite enviado."_s));
    co_await std::move(fazendo);
}

// Posts to the same /convites path as the e-mail invitation; the body tells the two apart, with
// `link` set to true in place of an address.
QCoro::Task<> AbaMembrosDaEquipe::_criarLink() {
    QPointer<AbaMembrosDaEquipe> eu(this);
    const bool dono = _detalhe->dono();
    // Both defaults are listed options, so each group opens with a chip checked: 72 hours is "3
    // dias", and 0 uses is "Sem limite" and goes to the server as 0.
    auto horas = std::make_shared<int>(72);
    auto usos = std::make_shared<int>(0);
    auto papel = std::make_shared<QString>(u"membro"_s);
    std::function<QWidget*(largura::Painel&)> construir = [dono, horas, usos,
                                                           papel](largura::Painel& painel) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"equipe-convite-link"_s);
        QVBoxLayout* coluna = colunaDoDialogo(caixa, u"link"_s, idioma::t(u"Link de convite"_s));
        const auto numero = [](int v) { return QString::number(v); };
        grupoDeEscolhas<int>(coluna, idioma::t(u"Vale por"_s), u"equipe-link-horas-"_s,
                             {{1, idioma::t(u"1 hora"_s)},
                              {24, idioma::t(u"1 dia"_s)},
                              {72, idioma::t(u"3 dias"_s)},
                              {168, idioma::t(u"7 dias"_s)},
                              {720, idioma::t(u"30 dias"_s)}},
                             horas, numero);
        grupoDeEscolhas<int>(coluna, idioma::t(u"Quantas pessoas podem entrar"_s), u"equipe-link-usos-"_s,
                             {{1, u"1"_s}, {5, u"5"_s}, {10, u"10"_s}, {0, idioma::t(u"Sem limite"_s)}}, usos,
                             numero);
        if (dono)
            grupoDeEscolhas<QString>(
                coluna, idioma::t(u"Entram como"_s), u"equipe-link-papel-"_s,
                {{u"membro"_s, idioma::t(u"Membro"_s)}, {u"admin"_s, idioma::t(u"Admin"_s)}}, papel,
                [](QString v) { return v; });
        QLabel* nota = componentes::rotulo(
            idioma::t(
                u"Quem abrir o link e entrar na conta já fica na equipe. Cancele o link quando não precisar mais."_s),
            "legenda");
        nota->setWordWrap(true);
        coluna->addWidget(nota);
        botoesDoDialogo(coluna, painel, idioma::t(u"Gerar e copiar"_s), u"equipe-gerar-link"_s);
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 500;
    auto abrindo = largura::abrirPainel(this, std::move(construir), opcoes);
    const std::optional<QVariant> sim = co_await std::move(abrindo);
    if (!sim || !sim->toBool() || !eu) co_return;
    try {
        auto pedindo = EquipeApi::pedir("POST", _base() + u"/convites"_s,
                                        Json{{"link", true},
                                             {"horas", *horas},
                                             {"max_usos", *usos},
                                             {"papel", json::js(dono ? *papel : u"membro"_s)}});
        const Json r = co_await std::move(pedindo);
        // The copy comes before the check on the tab: the link already exists, so it reaches the
        // clipboard even if the tab closed during the request. Only the notice and the reload need
        // the tab.
        QGuiApplication::clipboard()->setText(gestao_equipe::textoDe(r, "link"));
        if (!eu) co_return;
        _avisar(idioma::t(u"Link copiado. Quem abrir entra na equipe."_s));
        auto lendo = _carregar();
        co_await std::move(lendo);
    } catch (const std::exception& e) {
        // A failed reload lands here too, so this message can follow a link that was already
        // copied.
        if (eu) _avisar(equipe_page::textoDoErroDaEquipe(e));
    }
}
