#include "core/registros/trabalho_na_lista.h"

namespace trabalho_na_lista {

namespace {

int peso(TrabalhoNaLista t) {
    switch (t) {
    case TrabalhoNaLista::rodando:
        return 2;
    case TrabalhoNaLista::falhou:
        return 1;
    case TrabalhoNaLista::parado:
        break;
    }
    return 0;
}

} // namespace

QHash<QString, TrabalhoNaLista> trabalhoPorProjeto(const QHash<QString, TrabalhoNaLista>& porConversa,
                                                   const std::function<QString(const QString&)>& projetoDe) {
    QHash<QString, TrabalhoNaLista> r;
    for (auto it = porConversa.cbegin(); it != porConversa.cend(); ++it) {
        const QString projeto = projetoDe(it.key());
        if (projeto.isEmpty()) continue;
        const auto atual = r.constFind(projeto);
        if (atual == r.cend() || peso(it.value()) > peso(*atual)) r.insert(projeto, it.value());
    }
    return r;
}

} // namespace trabalho_na_lista
