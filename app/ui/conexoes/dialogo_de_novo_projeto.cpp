/*
 * Builds a modal form and turns its fields into a PedidoDeNovoProjeto; the disk is only read, to
 * see what exists. Each change of the name or of the parent folder ends in _redesenhar, which asks
 * problema() and from that one answer sets the error line, the preview and the create button.
 * _criar asks problema() again before it stores the request and accepts. pedir covers the whole
 * life of the dialog: construct, run, read the request.
 */
#include "ui/conexoes/dialogo_de_novo_projeto.h"

#include "core/base/assincrono.h"
#include "core/projetos/criacao_de_projeto.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DialogoDeNovoProjeto::DialogoDeNovoProjeto(QString pai, EscolherPasta escolher, QWidget* janela)
    : QDialog(janela), _pai(std::move(pai)), _escolher(std::move(escolher)) {
    setObjectName(u"dialogo-de-novo-projeto"_s);
    setModal(true);
    setWindowTitle(idioma::t(u"Criar projeto"_s));
    setMinimumWidth(420);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Criar projeto"_s), "tituloDeDialogo"));
    coluna->addSpacing(tema::espaco::xs);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Nome do projeto"_s), "legenda"));
    _nome = new QLineEdit;
    _nome->setObjectName(u"nome"_s);
    _nome->setPlaceholderText(idioma::t(u"meu-projeto"_s));
    coluna->addWidget(_nome);

    coluna->addWidget(componentes::rotulo(idioma::t(u"Onde"_s), "legenda"));
    auto* linhaDoOnde = new QHBoxLayout;
    linhaDoOnde->setSpacing(tema::espaco::p);
    // A path from the disk: shown as written, never as markup.
    _onde = componentes::rotuloDeTexto(QDir::toNativeSeparators(_pai));
    _onde->setObjectName(u"onde"_s);
    _onde->setWordWrap(true);
    linhaDoOnde->addWidget(_onde, 1);
    auto* outra = componentes::botao(idioma::t(u"Escolher outra pasta…"_s));
    outra->setObjectName(u"escolher-onde"_s);
    // Disabled when no picker was given, in step with the early return in escolherOutraPasta:
    // calling an empty std::function would throw.
    outra->setEnabled(bool(_escolher));
    connect(outra, &QPushButton::clicked, this,
            [this] { assincrono::soltar(escolherOutraPasta(), u"[projeto] escolher a pasta: "_s); });
    linhaDoOnde->addWidget(outra);
    coluna->addLayout(linhaDoOnde);

    _git = new QCheckBox(idioma::t(u"Iniciar um repositório git (git init)"_s));
    _git->setObjectName(u"git"_s);
    _git->setChecked(true);
    coluna->addWidget(_git);

    _previa = componentes::rotuloDeTexto();
    _previa->setObjectName(u"previa"_s);
    _previa->setWordWrap(true);
    _previa->setStyleSheet(u"color: %1;"_s.arg(tema::css(tema::atual().cores().naSuperficieVariante)));
    coluna->addWidget(_previa);
    _erro = componentes::rotuloDeTexto();
    _erro->setObjectName(u"erro"_s);
    _erro->setWordWrap(true);
    _erro->setStyleSheet(u"color: %1;"_s.arg(tema::css(tema::atual().cores().erro)));
    coluna->addWidget(_erro);

    coluna->addStretch();
    auto* botoes = new QHBoxLayout;
    botoes->setContentsMargins(0, tema::espaco::p, 0, 0);
    botoes->setSpacing(tema::espaco::p);
    botoes->addStretch();
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar"_s);
    _criar_ = componentes::botao(idioma::t(u"Criar"_s), "preenchido");
    _criar_->setObjectName(u"criar"_s);
    _criar_->setDefault(true);
    botoes->addWidget(cancelar);
    botoes->addWidget(_criar_);
    coluna->addLayout(botoes);

    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(_criar_, &QPushButton::clicked, this, &DialogoDeNovoProjeto::_criar);
    connect(_nome, &QLineEdit::textChanged, this, &DialogoDeNovoProjeto::_redesenhar);
    // Enter in the field reaches _criar even while the button is disabled, which is why _criar
    // checks problema() for itself.
    connect(_nome, &QLineEdit::returnPressed, this, &DialogoDeNovoProjeto::_criar);
    // Must come last: it writes to _erro, _previa and _criar_, which are null until the lines
    // above create them.
    _redesenhar();
}

// The name is tested first because the target path only makes sense with a valid one: " site " is
// trimmed to "site" and looked up as "site" inside _pai. The disk is read on every call, so the
// answer can change with no edit in between.
QString DialogoDeNovoProjeto::problema() const {
    const QString nome = _nome->text().trimmed();
    const QString doNome = criacao_de_projeto::problemaDoNome(nome);
    if (!doNome.isEmpty()) return doNome;
    if (!QFileInfo(_pai).isDir()) return idioma::t(u"A pasta onde criar o projeto não existe."_s);
    const QFileInfo alvo(QDir(_pai).filePath(nome));
    // exists() follows links and is false for a link whose target is gone; isSymLink() catches
    // that entry, which still occupies the name.
    if (alvo.exists() || alvo.isSymLink()) return idioma::t(u"Já existe algo com esse nome nessa pasta."_s);
    return {};
}

QCoro::Task<> DialogoDeNovoProjeto::escolherOutraPasta() {
    if (!_escolher) co_return;
    // The dialog can be destroyed while the picker is open. This pointer lives in the coroutine
    // frame and turns null then, so it is tested before any member is touched.
    QPointer<DialogoDeNovoProjeto> eu = this;
    const std::optional<QString> escolhida = co_await _escolher(this);
    if (!eu || !escolhida || escolhida->isEmpty()) co_return;
    _pai = *escolhida;
    _onde->setText(QDir::toNativeSeparators(_pai));
    // The same name may be free in one folder and taken in another, so error, preview and button
    // are worked out again.
    _redesenhar();
}

void DialogoDeNovoProjeto::_redesenhar() {
    const QString nome = _nome->text().trimmed();
    const QString p = problema();
    // A blank field is the start, not a mistake: the button says it, no red line yet.
    _erro->setText(nome.isEmpty() ? QString() : p);
    _erro->setVisible(!_erro->text().isEmpty());
    _previa->setText(p.isEmpty() ? idioma::t(u"Será criada: {x}"_s)
                                       .replace(u"{x}"_s, QDir::toNativeSeparators(QDir(_pai).filePath(nome)))
                                 : QString());
    _previa->setVisible(!_previa->text().isEmpty());
    _criar_->setEnabled(p.isEmpty());
}

// The request is stored before accept(), because accept() ends exec() and pedir reads it right
// after.
void DialogoDeNovoProjeto::_criar() {
    if (!problema().isEmpty()) return;
    _pedido = PedidoDeNovoProjeto{_pai, _nome->text().trimmed(), _git->isChecked()};
    accept();
}

std::optional<PedidoDeNovoProjeto> DialogoDeNovoProjeto::pedir(QWidget* janela, QString pai,
                                                               EscolherPasta escolher) {
    // The dialog lives on the stack, so the request is copied into the return value before it is
    // destroyed.
    DialogoDeNovoProjeto dialogo(std::move(pai), std::move(escolher), janela);
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    return dialogo.pedido();
}
