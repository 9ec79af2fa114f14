#pragma once

// The tasks, memory, audit-log and usage tabs of the team settings page, in their least form:
// each loads its path once when created (and again on "Atualizar") and keeps what the server
// gave: the "data" objects in order (tasks, memory, audit log; memory also "pode_editar",
// only when it is the JSON true), or the whole answer (usage). Entries show as plain lines.

#include "core/base/json.h"
#include "equipe/equipe_estado.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QVBoxLayout;

class AbaListaDaEquipe : public QWidget {
    Q_OBJECT
public:
    enum class Tipo { tarefas, memoria, registro, uso };
    AbaListaDaEquipe(Tipo tipo, ResumoEquipe equipe, QWidget* pai = nullptr);

    // Before the first load: none for the audit log and usage; an empty list for the others.
    const std::optional<QList<Json>>& itens() const { return _itens; }
    const std::optional<Json>& uso() const { return _uso; }
    bool podeEditar() const { return _podeEditar; }

    QCoro::Task<> _carregar();

private:
    void _redesenhar();

    Tipo _tipo;
    ResumoEquipe _equipe;
    std::optional<QList<Json>> _itens;
    std::optional<Json> _uso;
    bool _podeEditar = false;
    QVBoxLayout* _linhas;
};
