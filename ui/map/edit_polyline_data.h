/*
 * Lets an editor work on a line by index and position without knowing what else its vertices
 * carry. DataInfo is the common face, one adapter for each vertex type supplies the storage, and
 * an undoable class on top of each adapter adds IUndoable. The edits do not test the polygon
 * themselves, so a caller that needs a valid one asks the matching check first. Plain edits, undo
 * and redo all meet in the session overloads of the undoable classes, and the record templates at
 * the end call back into those.
 */
#pragma once
// The vertex adapters of the polyline editing controller. A concrete
// adapter points at the caller's vertices (the target) and edits a working
// copy made at construction; only Apply writes the copy back. The undoable
// forms record every plain insert, delete and move as one step on an undo
// manager of their own.
#include <cstddef>
#include <vector>

#include "draw/gls_latlon_alt.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "ui/controls/undo_manager.h"
#include "ui/map/edit_polyline_controller.h"

namespace Kelo {

class KELOVIEW_API CKeloEditPolyLineController::DataInfo {
 public:
  // Bit 0: on a closed line, refuse edits that leave no simple polygon.
  static constexpr std::uint32_t check_polygon_flag = 1;
  // Read anew at each check, so a changed bit counts from the next IsInsertable, IsDeletable or
  // IsMovable call.
  std::uint32_t flags;

  explicit DataInfo(unsigned long flags);
  DataInfo(const DataInfo&) = default;
  virtual ~DataInfo();

  virtual size_t Count() const = 0;
  // The reference reaches into the working copy, so a write through it is neither checked nor
  // recorded for undo. It shows only the latlon part of a vertex; take one element at a time,
  // because stepping a latlon pointer to the next vertex fails where the vertex type is larger.
  virtual latlon& operator[](size_t index) = 0;
  virtual const latlon& operator[](size_t index) const = 0;
  // Returns a separate line of positions, which later edits do not change.
  virtual latlon_line_t Points() const;
  // Inserts before index (index == Count() appends).
  virtual void Insert(size_t index, const latlon& position) = 0;
  // The vertices behind index move down by one, so indexes that a caller holds beyond it must be
  // adjusted.
  virtual void Delete(size_t index) = 0;
  // Replaces the position, keeping any altitude.
  virtual void Move(size_t index, const latlon& position) = 0;
  // The three checks only answer and change nothing. Where the polygon test does not apply, the
  // index alone decides: with four vertices an insert accepts 0 to 4, a delete or a move 0 to 3.
  virtual bool IsInsertable(size_t index, const latlon& position, bool closed) const;
  virtual bool IsDeletable(size_t index, bool closed) const;
  virtual bool IsMovable(size_t index, const latlon& position, bool closed) const;
  // The plane distance (radians) of the point from the nearest edge, that
  // edge's position and nearest point; -1 without an edge. Of equal
  // distances the first edge wins (the closing edge first on a polygon).
  virtual double Distance(const latlon& point, latlon_position& where, latlon& nearest, bool closed) const;
  // Can be called repeatedly. An undo after Apply changes the working copy alone, and the target
  // keeps the applied line until the next Apply.
  virtual void Apply() = 0;
  // Does nothing unless a derived adapter overrides it, and the same goes for OnPointClicked.
  virtual void Divide(const latlon& position);
  // Every dragged or inserted position passes here.
  virtual latlon Normalize(const latlon& position) const;
  // Receives the whole line as it would be after the edit. One override changes the rule for all
  // three checks.
  virtual bool CheckPolygon(const latlon_line_t& line) const;
  virtual void OnPointClicked(size_t index);
};

// Offers undo and redo apart from the vertex type. It does not derive from DataInfo; the undoable
// adapters inherit both, so code that holds a DataInfo can reach this side with a dynamic_cast.
class KELOVIEW_API CKeloEditPolyLineController::IUndoable {
 public:
  virtual ~IUndoable();
  virtual void OnUndo() = 0;
  virtual void OnRedo() = 0;
  virtual bool CanUndo() const = 0;
  virtual bool CanRedo() const = 0;
};

// Here a vertex is nothing but a position, so Points and Distance can use the stored line
// directly, without a virtual operator[] call for each vertex.
class KELOVIEW_API CKeloEditPolyLineController::LatLonDataInfo : public DataInfo {
 public:
  using vertex_type = latlon;
  // The target is kept by address and must outlive the last Apply. Changes made to it from outside
  // in the meantime are not seen, and Apply overwrites them.
  LatLonDataInfo(latlon_line_t& target, unsigned long flags);

  size_t Count() const override { return m_points.size(); }
  latlon& operator[](size_t index) override { return m_points[index]; }
  const latlon& operator[](size_t index) const override { return m_points[index]; }
  latlon_line_t Points() const override { return m_points; }
  void Insert(size_t index, const latlon& position) override;
  void Delete(size_t index) override;
  void Move(size_t index, const latlon& position) override;
  double Distance(const latlon& point, latlon_position& where, latlon& nearest, bool closed) const override;
  void Apply() override { *m_target = m_points; }
  // Refers to the live working copy, so unlike the result of Points it follows later edits.
  const latlon_line_t& GetPoints() const { return m_points; }

 protected:
  latlon_line_t* m_target;
  latlon_line_t m_points;
};

class KELOVIEW_API CKeloEditPolyLineController::LatLonAltDataInfo : public DataInfo {
 public:
  using vertex_type = latlonalt;
  // Read at the moment of the insert, so a new value affects later vertices only.
  double altitude;  // of a vertex inserted from a plain position

  LatLonAltDataInfo(latlonalt_line_t& target, double altitude, unsigned long flags);

  size_t Count() const override { return m_points.size(); }
  latlon& operator[](size_t index) override { return m_points[index]; }
  const latlon& operator[](size_t index) const override { return m_points[index]; }
  void Insert(size_t index, const latlon& position) override;
  void Delete(size_t index) override;
  void Move(size_t index, const latlon& position) override;
  void Apply() override { *m_target = m_points; }
  // The whole vertex, without an undo step.
  virtual void Insert(size_t index, const latlonalt& vertex);
  // A latlonalt argument picks this overload and replaces the height too; a latlon argument picks
  // the one that keeps it.
  virtual void Move(size_t index, const latlonalt& vertex);
  const latlonalt_line_t& GetPoints() const { return m_points; }

 protected:
  latlonalt_line_t* m_target;
  latlonalt_line_t m_points;
};

class KELOVIEW_API CKeloEditPolyLineController::GlsLatLonAltDataInfo : public DataInfo {
 public:
  using vertex_type = gls_latlon_alt;
  double value1;  // the two values of a vertex inserted from a plain position
  double value2;

  GlsLatLonAltDataInfo(std::vector<gls_latlon_alt>& target, double value1, double value2, unsigned long flags);

  size_t Count() const override { return m_points.size(); }
  latlon& operator[](size_t index) override { return m_points[index]; }
  const latlon& operator[](size_t index) const override { return m_points[index]; }
  void Insert(size_t index, const latlon& position) override;
  void Delete(size_t index) override;
  void Move(size_t index, const latlon& position) override;
  void Apply() override { *m_target = m_points; }
  // Stores the vertex as given, without using value1 and value2.
  virtual void Insert(size_t index, const gls_latlon_alt& vertex);
  virtual void Move(size_t index, const gls_latlon_alt& vertex);
  const std::vector<gls_latlon_alt>& GetPoints() const { return m_points; }

 protected:
  std::vector<gls_latlon_alt>* m_target;
  std::vector<gls_latlon_alt> m_points;
};

// The overloads that take a session only add their record to it and never commit; the plain ones
// wrap them in a session of their own. As the vertex type is latlon itself, one Insert and one
// Move with a session serve both the edits and the undo records.
class KELOVIEW_API CKeloEditPolyLineController::UndoableLatLonDataInfo : public LatLonDataInfo, public IUndoable {
 public:
  UndoableLatLonDataInfo(latlon_line_t& target, int undo_limit, unsigned long flags);

  void Insert(size_t index, const latlon& position) override;
  void Delete(size_t index) override;
  void Move(size_t index, const latlon& position) override;
  virtual void Insert(CKeloUndoSession& session, size_t index, const latlon& position);
  virtual void Delete(CKeloUndoSession& session, size_t index);
  virtual void Move(CKeloUndoSession& session, size_t index, const latlon& position);

  // Replays records that call the session overloads on this object, so m_points changes and the
  // target does not.
  void OnUndo() override { m_undo.undo(false); }
  void OnRedo() override { m_undo.redo(false); }
  bool CanUndo() const override { return m_undo.can_undo(); }
  bool CanRedo() const override { return m_undo.can_redo(); }
  const CKeloUndoManager& undo_manager() const { return m_undo; }

 private:
  // Its records hold the address of this adapter, so they work only while the object stays where
  // it is.
  CKeloUndoManager m_undo;
};

class KELOVIEW_API CKeloEditPolyLineController::UndoableLatLonAltDataInfo : public LatLonAltDataInfo,
                                                                             public IUndoable {
 public:
  UndoableLatLonAltDataInfo(latlonalt_line_t& target, double altitude, int undo_limit, unsigned long flags);

  using LatLonAltDataInfo::Insert;
  using LatLonAltDataInfo::Move;
  // Declaring these names would hide the base overloads that take a whole vertex; the using lines
  // above keep them callable.
  void Insert(size_t index, const latlon& position) override;
  void Delete(size_t index) override;
  void Move(size_t index, const latlon& position) override;
  virtual void Insert(CKeloUndoSession& session, size_t index, const latlonalt& vertex);
  virtual void Insert(CKeloUndoSession& session, size_t index, const latlon& position);
  virtual void Delete(CKeloUndoSession& session, size_t index);
  virtual void Move(CKeloUndoSession& session, size_t index, const latlonalt& vertex);
  virtual void Move(CKeloUndoSession& session, size_t index, const latlon& position);

  void OnUndo() override { m_undo.undo(false); }
  void OnRedo() override { m_undo.redo(false); }
  bool CanUndo() const override { return m_undo.can_undo(); }
  bool CanRedo() const override { return m_undo.can_redo(); }
  const CKeloUndoManager& undo_manager() const { return m_undo; }

 private:
  CKeloUndoManager m_undo;
};

// Repeats the scheme of the other two undoable classes for the third vertex type, so a change to
// the order of checking, recording and editing belongs in all three.
class KELOVIEW_API CKeloEditPolyLineController::UndoableGlsLatLonAltDataInfo : public GlsLatLonAltDataInfo,
                                                                                public IUndoable {
 public:
  UndoableGlsLatLonAltDataInfo(std::vector<gls_latlon_alt>& target, double value1, double value2, int undo_limit,
                               unsigned long flags);

  using GlsLatLonAltDataInfo::Insert;
  using GlsLatLonAltDataInfo::Move;
  void Insert(size_t index, const latlon& position) override;
  void Delete(size_t index) override;
  void Move(size_t index, const latlon& position) override;
  virtual void Insert(CKeloUndoSession& session, size_t index, const gls_latlon_alt& vertex);
  virtual void Insert(CKeloUndoSession& session, size_t index, const latlon& position);
  virtual void Delete(CKeloUndoSession& session, size_t index);
  virtual void Move(CKeloUndoSession& session, size_t index, const gls_latlon_alt& vertex);
  virtual void Move(CKeloUndoSession& session, size_t index, const latlon& position);

  void OnUndo() override { m_undo.undo(false); }
  void OnRedo() override { m_undo.redo(false); }
  bool CanUndo() const override { return m_undo.can_undo(); }
  bool CanRedo() const override { return m_undo.can_redo(); }
  const CKeloUndoManager& undo_manager() const { return m_undo; }

 private:
  CKeloUndoManager m_undo;
};

// Undo records over an undoable adapter T: replaying one calls T's session
// operation, which records the inverse (redo) in the session.
template <class T>
class CDataInfoUndoInsert : public CKeloUndoInfoBaseImpl {
 public:
  // No vertex is needed, because the Delete that undoes the insert records the vertex as it is at
  // that time. Insert at 2, undo and redo thus run Delete(session, 2) and then Insert(session, 2,
  // vertex), which leaves a new record of this class.
  CDataInfoUndoInsert(T* adapter, size_t index) : m_adapter(adapter), m_index(index) {}
  void operator()(CKeloUndoSession& session) override { m_adapter->Delete(session, m_index); }

 private:
  T* m_adapter;
  size_t m_index;
};

template <class T>
class CDataInfoUndoDelete : public CKeloUndoInfoBaseImpl {
 public:
  using vertex = typename T::vertex_type;
  CDataInfoUndoDelete(T* adapter, size_t index, const vertex& removed)
      : m_adapter(adapter), m_index(index), m_vertex(removed) {}
  void operator()(CKeloUndoSession& session) override { m_adapter->Insert(session, m_index, m_vertex); }

 private:
  // Not owned; the adapter must still exist when the record is replayed.
  T* m_adapter;
  size_t m_index;
  // Held by value, because the reference passed in points at an element of m_points that is about
  // to be erased.
  vertex m_vertex;
};

template <class T>
class CDataInfoUndoMove : public CKeloUndoInfoBaseImpl {
 public:
  using vertex = typename T::vertex_type;
  CDataInfoUndoMove(T* adapter, size_t index, const vertex& before)
      : m_adapter(adapter), m_index(index), m_vertex(before) {}
  // Swaps the saved and the current vertex. After a move from A to B, undo writes A and records B,
  // and redo writes B and records A.
  void operator()(CKeloUndoSession& session) override { m_adapter->Move(session, m_index, m_vertex); }

 private:
  T* m_adapter;
  size_t m_index;
  vertex m_vertex;
};

}  // namespace Kelo
