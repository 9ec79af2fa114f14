/*
 * Fills one widget class for four kinds of list, where the kind picks both the request path and
 * the way an entry becomes text. The constructor builds the frame, draws once and starts the load;
 * the refresh button runs the same load again. _carregar stores the answer in _uso for usage or in
 * _itens for the others, then _redesenhar turns whichever is set into labels. The two optionals
 * also carry the waiting state: while neither has a value, a spinner stands in for the lines.
 */
#include "ui/equipe/aba_lista_da_equipe.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/gestao_equipe.h"
#include "sync/zu_sync.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/equipe/controles_da_gestao.h"
#include "ui/equipe/equipe_page.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using gestao_equipe::textoDe;

namespace {

// Serves twice: as the end of the request path and, without its slash, as the start of the
// widget's object name.
const char* sufixo(AbaListaDaEquipe::Tipo t) {
    switch (t) {
    case AbaListaDaEquipe::Tipo::tarefas:
        return "/tarefas";
    case AbaListaDaEquipe::Tipo::memoria:
        return "/memoria";
    case AbaListaDaEquipe::Tipo::registro:
        return "/registro";
    case AbaListaDaEquipe::Tipo::uso:
        return "/uso";
    }
    return "";
}

// One entry as a line: the keys each list is known to carry, joined.
QString linhaDe(AbaListaDaEquipe::Tipo t, const Json& e) {
    if (t == AbaListaDaEquipe::Tipo::tarefas) return textoDe(e, "titulo");
    if (t == AbaListaDaEquipe::Tipo::memoria)
        return textoDe(e, "pergunta") + u" — "_s + textoDe(e, "resposta");
    // Only the audit log gets this far, since _redesenhar builds the usage lines itself.
    return gestao_equipe::dataCurta(gestao_equipe::inteiroDe(e, "quando")) + u" · "_s +
           textoDe(e, "autor_nome") + u" · "_s + textoDe(e, "acao");
}

} // namespace

AbaListaDaEquipe::AbaListaDaEquipe(Tipo tipo, ResumoEquipe equipe, QWidget* pai)
    : QWidget(pai), _tipo(tipo), _equipe(std::move(equipe)) {
    // An empty list counts as a value, so tasks and memory open on the "Nada por aqui ainda."
    // line, while the audit log and usage open on the spinner.
    if (tipo == Tipo::tarefas || tipo == Tipo::memoria) _itens = QList<Json>();
    // mid(1) drops the slash: the tasks of a team with id 42 give "tarefas-42".
    setObjectName(QString::fromLatin1(sufixo(tipo)).mid(1) + u'-' + _equipe.id);
    QVBoxLayout* coluna = nullptr;
    QScrollArea* centro = centroDaGestao(coluna);
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(centro);
    auto* atualizar = componentes::botao(idioma::t(u"Atualizar"_s), "contorno");
    atualizar->setObjectName(u"equipe-lista-atualizar"_s);
    connect(atualizar, &QPushButton::clicked, this,
            [this] { assincrono::soltar(_carregar(), u"[equipe] lista: "_s); });
    coluna->addWidget(atualizar, 0, Qt::AlignLeft);
    auto* linhas = new QWidget;
    _linhas = new QVBoxLayout(linhas);
    _linhas->setContentsMargins(0, 0, 0, 0);
    coluna->addWidget(linhas);
    coluna->addStretch();
    // _linhas must exist by now, as both this call and the end of the load write into it.
    _redesenhar();
    assincrono::soltar(_carregar(), u"[equipe] lista: "_s);
}

QCoro::Task<> AbaListaDaEquipe::_carregar() {
    QPointer<AbaListaDaEquipe> eu(this);
    try {
        auto lendo = EquipeApi::pedir("GET", u"/"_s + ZuSync::segmento(_equipe.id) +
                                                 QString::fromLatin1(sufixo(_tipo)));
        const Json r = co_await std::move(lendo);
        // The tab may be destroyed while the request runs, so no member is touched before this
        // test.
        if (!eu) co_return;
        if (_tipo == Tipo::uso) {
            _uso = r;
        } else {
            _itens = gestao_equipe::objetosDe(r, "data");
            if (_tipo == Tipo::memoria) _podeEditar = r.value("pode_editar", Json(false)) == true;
        }
        _redesenhar();
    } catch (const std::exception& e) {
        // A failed load leaves _itens and _uso as they were, and a hidden tab shows no notice.
        if (eu && isVisible()) equipe_page::avisarEquipe(this, equipe_page::textoDoErroDaEquipe(e));
    }
}

void AbaListaDaEquipe::_redesenhar() {
    // takeAt passes ownership of the layout item to the caller, but not of its widget, hence the
    // two separate steps.
    while (QLayoutItem* item = _linhas->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    QStringList linhas;
    if (_tipo == Tipo::uso) {
        if (_uso) {
            linhas << idioma::t(u"Mensagens"_s) + u": "_s + textoDe(*_uso, "mensagens")
                   << u"Tokens: "_s + textoDe(*_uso, "tokens");
            for (const Json& m : gestao_equipe::objetosDe(*_uso, "membros"))
                linhas << textoDe(m, "nome") + u" · "_s + textoDe(m, "tokens");
        }
    } else if (_itens) {
        for (const Json& e : *_itens)
            linhas << linhaDe(_tipo, e);
    }
    if (!_itens && !_uso) {
        _linhas->addWidget(componentes::girador(24, 3), 0, Qt::AlignCenter);
        return;
    }
    // Loaded usage never gets here empty, because its two totals are always added.
    if (linhas.isEmpty()) linhas << idioma::t(u"Nada por aqui ainda."_s);
    for (const QString& l : linhas) {
        QLabel* r = componentes::rotulo(l, "secundario");
        r->setObjectName(u"equipe-lista-linha"_s);
        r->setWordWrap(true);
        _linhas->addWidget(r);
    }
}
