/*
 * Picks out the accounts that may write to a customer first, explains an empty result, and lets
 * the person choose an account and type a number. The notice runs the same filter as the list, so
 * the two cannot disagree about one set of accounts. In the dialog the chosen index is the state
 * behind the placeholder and the 24-hour text: the combo box and outside callers both go through
 * escolher, which stores the index and then refreshes those two widgets. Afterwards conta and
 * numero give the answer; the dialog itself starts no conversation.
 */
#include "ui/mensagens/nova_conversa_mensagens.h"

#include "core/texto/idioma.h"
#include "mensagens/mensageiros.h"
#include "mensagens/registros_mensagens.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace nova_conversa_mensagens {

QList<ContaMensageiro> contasElegiveis(const QList<ContaMensageiro>& contas) {
    QList<ContaMensageiro> r;
    for (const ContaMensageiro& c : contas)
        if (c.possoResponder() && Mensageiros::de(c.canal())->iniciaConversa()) r << c;
    return r;
}

// Two reasons can leave nobody eligible. One account with a replying role is enough to return the
// channel text, since the role was not what kept it out; with no such account, or an empty list,
// the permission text is returned.
std::optional<QString> avisoSemContas(const QList<ContaMensageiro>& contas) {
    if (!contasElegiveis(contas).isEmpty()) return std::nullopt;
    for (const ContaMensageiro& c : contas)
        if (c.possoResponder())
            return idioma::t(u"No Messenger e no Instagram só dá para responder quem escreveu primeiro."_s);
    return idioma::t(u"Você só pode ver estas caixas; ninguém liberou responder."_s);
}

} // namespace nova_conversa_mensagens

namespace {

QString rotuloDaConta(const ContaMensageiro& c) {
    const QString canalNome = registros_mensagens::textoDe(c.mapa, "canal_nome");
    const QString canal = canalNome.isEmpty() ? c.canal() : canalNome;
    QString apelido = c.apelido;
    if (apelido.isEmpty()) apelido = canal;
    return canal + u" · "_s + apelido;
}

} // namespace

DialogoNovaConversa::DialogoNovaConversa(QList<ContaMensageiro> contas, QWidget* pai)
    : QDialog(pai), _contas(std::move(contas)) {
    // Index 0 is chosen from the start, and the _mudar call at the end of the constructor reads it
    // through conta, which has nothing to return from an empty list.
    Q_ASSERT(!_contas.isEmpty());
    const tema::Cores& c = tema::atual().cores();
    setModal(true);
    setWindowTitle(idioma::t(u"Nova conversa"_s));
    setObjectName(u"mensagens-nova-conversa-dialogo"_s);
    setMinimumWidth(380);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);
    coluna->addWidget(componentes::textoSimples(idioma::t(u"Nova conversa"_s), tema::Papel::tituloDeDialogo,
                                                c.naSuperficie, true));
    // With a single account there is nothing to choose, so _caixa stays null and escolher has to
    // test it.
    if (_contas.size() >= 2) {
        _caixa = new QComboBox;
        _caixa->setObjectName(u"mensagens-nova-conta"_s);
        for (const ContaMensageiro& conta : std::as_const(_contas))
            _caixa->addItem(rotuloDaConta(conta));
        // Connected after the items are in: the first addItem moves the index from -1 to 0, and at
        // that point _numero and _janela are still null for _mudar.
        connect(_caixa, &QComboBox::currentIndexChanged, this, [this](int i) {
            if (i >= 0) escolher(i);
        });
        coluna->addWidget(_caixa);
    }
    coluna->addWidget(componentes::textoSimples(idioma::t(u"Número com DDI e DDD"_s), tema::Papel::legenda,
                                                c.naSuperficieVariante));
    _numero = new QLineEdit;
    _numero->setObjectName(u"mensagens-novo-numero"_s);
    _numero->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    coluna->addWidget(_numero);
    // Added to the layout's own spacing, this makes the gap 10 pixels whatever the theme's value
    // is: p + (10 - p).
    coluna->addSpacing(10 - tema::espaco::p);
    _janela = componentes::textoSimples(
        idioma::t(u"Para falar primeiro com alguém, a Meta exige um modelo aprovado. Depois que a pessoa "
                  u"responder, a conversa fica livre por 24 horas."_s),
        tema::Papel::legenda, c.naSuperficieVariante);
    _janela->setObjectName(u"mensagens-nova-janela"_s);
    _janela->setWordWrap(true);
    coluna->addWidget(_janela);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s), "texto");
    cancelar->setObjectName(u"mensagens-nova-cancelar"_s);
    QPushButton* abrir = componentes::botao(idioma::t(u"Abrir"_s), "preenchido");
    abrir->setObjectName(u"mensagens-nova-abrir"_s);
    abrir->setDefault(true);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(abrir, &QPushButton::clicked, this, &QDialog::accept);
    botoes->addWidget(cancelar);
    botoes->addWidget(abrir);
    coluna->addLayout(botoes);
    _mudar();
    _numero->setFocus();
}

QString DialogoNovaConversa::numero() const {
    return _numero->text();
}

void DialogoNovaConversa::escolher(int indice) {
    if (indice < 0 || indice >= _contas.size()) return;
    _escolhida = indice;
    // Setting the box emits currentIndexChanged, which calls escolher again with the same index;
    // the comparison stops that inner call from setting the box once more.
    if (_caixa && _caixa->currentIndex() != indice) _caixa->setCurrentIndex(indice);
    _mudar();
}

void DialogoNovaConversa::_mudar() {
    const auto mensageiro = Mensageiros::de(conta().canal());
    _numero->setPlaceholderText(mensageiro->dicaNovaConversa());
    _janela->setVisible(mensageiro->janelaDe24h());
}
